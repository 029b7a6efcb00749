/*
 * Checks the exact text of two generated page scripts. One is a ring-set script: leading comment
 * lines, a window data object holding the bbox and flat ring arrays, and a named lng/lat predicate
 * that builds a Float64Array box table only when the option's third field is true. The other is a
 * France coverage script, which lists tile rows by key.
 */
#include "page_modules.h"

#include <gtest/gtest.h>

using namespace corvane::data;

TEST(PageModules, RingSetScriptCarriesDataHeaderAndPredicate) {
    RingSet set;
    set.rings = {{0, 0, 2, 0, 2, 2.5}, {0.5, 0.5, 1, 0.5, 1, 1}};
    set.bbox = {0, 0, 2, 2.5};
    // The option fields go by position. The last list becomes the leading comment lines, and each
    // ring prints as a flat comma-joined run of its coordinates.
    std::string text = ringSetScript({"TEST_SET", "inTestSet", true, 4, {"Test outline.", "Source: a fixture."}}, set);
    EXPECT_EQ(text.rfind("// Test outline.\n// Source: a fixture.\n", 0), 0u);
    EXPECT_NE(text.find("window.TEST_SET = {\n  bbox: [0, 0, 2, 2.5],\n  rings: [\n    [0,0,2,0,2,2.5],\n    [0.5,0.5,1,0.5,1,1]\n  ]\n};"),
              std::string::npos);
    EXPECT_NE(text.find("window.inTestSet = function inTestSet(lng, lat)"), std::string::npos);
    EXPECT_NE(text.find("boxes = new Float64Array(count * 4)"), std::string::npos);
    EXPECT_EQ(text.find("@"), std::string::npos);

    // With the third field false and no comment lines, the predicate is still written, but without
    // the box table.
    std::string plain = ringSetScript({"TEST_SET", "nearTest", false, 4, {}}, set);
    EXPECT_EQ(plain.find("Float64Array(count * 4)"), std::string::npos);
    EXPECT_NE(plain.find("window.nearTest = function nearTest(lng, lat)"), std::string::npos);
}

TEST(PageModules, FranceScriptListsRowsInOrder) {
    TileRows rows = {{341, {{516, 520}}}, {347, {{505, 509}, {511, 528}}}};
    std::string text = franceCoverageScript({"France."}, rows);
    // Rows come out in key order with each row's ranges as given, and first/last take the lowest
    // and highest row key.
    EXPECT_NE(text.find("341: [[516, 520]],\n    347: [[505, 509], [511, 528]]\n"), std::string::npos);
    EXPECT_NE(text.find("first = 341, last = 347"), std::string::npos);
    EXPECT_NE(text.find("'Invalid France coverage tile'"), std::string::npos);
}
