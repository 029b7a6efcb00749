/*
 * Checks the row and text parsers behind the heritage and postcode data. TableReader is driven by
 * calling next() until it returns false, and each row is read with fields, field, line or number;
 * any fault is thrown as RowError, prefixed with the file and the line where the row starts. The
 * other tests are table-driven and check pure functions: splitting hillfort names, choosing a site
 * kind, splitting unit postcodes and ordering codes naturally.
 */
#include "heritage_sources.h"
#include "postcode_index.h"
#include "table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace corvane::data;

TEST(TableReader, ReadsQuotedFieldsAndCountsLines) {
  TableReader rows("t.csv", "a,b\r\n\"x, \"\"y\"\"\",2\n\n\"two\nlines\",3\nlast,4", ',');
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.line(), 1u);
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.fields(), (std::vector<std::string>{"x, \"y\"", "2"}));
  EXPECT_EQ(rows.line(), 2u);
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.field(0), "two\nlines");
  EXPECT_EQ(rows.line(), 4u);
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.line(), 6u);
  // The second argument is a label, used only in error messages; the next test uses "height" and
  // expects it in the text.
  EXPECT_EQ(rows.number(1, "count"), 4);
  EXPECT_FALSE(rows.next());
}

TEST(TableReader, StopsWithFileLineAndReason) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"a\n\"open", "t.csv:2: quoted field runs to the end of the file"},
      {"a,b\nx,12q", "t.csv:2: height is not a number: \"12q\""},
      {"a,b\nx,", "t.csv:2: height is not a number: \"\""},
      {"a,b\nx", "t.csv:2: row has 1 fields, column 2 is missing"},
      {"a,b\nx,1\nSg\xF9rr,2", "t.csv:3: text is not UTF-8 (another encoding?)"},
      {"a,b\nx,1\nSg\xC3", "t.csv:3: text is not UTF-8 (another encoding?)"},
  };
  // The first next() consumes the header. Every later row has column index 1 parsed as a number,
  // so the faults in that column are what throw. A short row reports the missing column counted
  // from 1, so index 1 is "column 2".
  for (const Case& c : cases) {
    TableReader rows("t.csv", c.text, ',');
    try {
      rows.next();
      while (rows.next()) rows.number(1, "height");
      // Reached only if no RowError was thrown, which makes a case that parses cleanly fail the
      // test.
      ADD_FAILURE() << c.text;
    } catch (const RowError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// In these cases, the county comes off the end of the name. A final parenthesised group, after the
// county, gives further names split at ';'. Parentheses inside the name itself, and double spaces,
// stay as written. A leading "Unnamed, " gives no name of its own, and "Co. " before the county is
// dropped along with it.
TEST(Hillforts, NamesWithoutCountyAndWithTheirOtherNames) {
  struct Case {
    const char* name;
    const char* county;
    std::vector<std::string> names;
  } cases[] = {
      {"Aconbury Camp, Herefordshire (Aconbury Beacon)", "Herefordshire", {"Aconbury Camp", "Aconbury Beacon"}},
      {"Castle How, Peel Wyke, Cumbria", "Cumbria", {"Castle How, Peel Wyke"}},
      {"Black Point Rath, Pembrokeshire (Black Point; Black Scar Camp)",
       "Pembrokeshire",
       {"Black Point Rath", "Black Point", "Black Scar Camp"}},
      {"The Lawley (North End), Shropshire (The Lawley (Lower))",
       "Shropshire",
       {"The Lawley (North End)", "The Lawley (Lower)"}},
      {"Unnamed, May Hill,  Longhope, Gloucestershire", "Gloucestershire", {"May Hill,  Longhope"}},
      {"Unnamed, Herefordshire", "Herefordshire", {}},
      {"Dún Aonghasa, Co. Galway", "Galway", {"Dún Aonghasa"}},
  };
  for (const Case& c : cases) EXPECT_EQ(hillfortNames(c.name, c.county), c.names) << c.name;
}

// The broad class alone does not decide: "Religious, Ritual and Funerary" yields barrow, stones or
// religious by type. An "Enclosure" under Defence becomes roman because of its Roman period.
TEST(Cadw, KindFromSiteTypeBroadClassAndPeriod) {
  struct Case {
    const char* type;
    const char* broadClass;
    const char* period;
    const char* kind;
  } cases[] = {
      {"Round Barrow", "Religious, Ritual and Funerary", "Prehistoric", "barrow"},
      {"Round Cairn", "Religious, Ritual and Funerary", "Prehistoric", "barrow"},
      {"Chambered Tomb", "Religious, Ritual and Funerary", "Prehistoric", "barrow"},
      {"Standing Stone", "Religious, Ritual and Funerary", "Prehistoric", "stones"},
      {"Stone Circle", "Religious, Ritual and Funerary", "Prehistoric", "stones"},
      {"Motte and Bailey", "Defence", "Medieval", "castle"},
      {"Castle", "Defence", "Medieval", "castle"},
      {"Legionary Fortress", "Defence", "Roman", "roman"},
      {"Enclosure", "Defence", "Roman", "roman"},
      {"Abbey", "Religious, Ritual and Funerary", "Medieval", "religious"},
      {"Cross", "Religious, Ritual and Funerary", "Early Medieval", "religious"},
      {"Unenclosed hut circle", "Domestic", "Prehistoric", "settlement"},
      {"Deserted Rural Settlement", "Domestic", "Medieval", "settlement"},
      {"Hillfort", "Defence", "Prehistoric", "earthwork"},
      {"Linear Earthwork", "Defence", "Early Medieval", "earthwork"},
      {"Burnt Mound", "Agriculture and Subsistence", "Prehistoric", "earthwork"},
      {"Cave", "Domestic", "Prehistoric", "ancient"},
      {"Holy Well", "Religious, Ritual and Funerary", "Medieval", "religious"},
      {"Ironworks", "Industrial", "Post Medieval", "monument"},
      {"Bridge", "Transport", "Medieval", "monument"},
  };
  for (const Case& c : cases) EXPECT_EQ(cadwKind(c.type, c.broadClass, c.period), c.kind) << c.type;
}

// Valid inputs may use one space, several spaces or none, and the inward part is a digit then two
// letters. The outward part must start with a letter and have at most two letters. The split parts
// are compared only when the split succeeds.
TEST(Postcodes, SplitsUnitsAndOrdersCodesNaturally) {
  struct Case {
    const char* text;
    bool ok;
    const char* outward;
    const char* inward;
  } cases[] = {
      {"SO17 1BJ", true, "SO17", "1BJ"}, {"B1  1AA", true, "B1", "1AA"}, {"SW1A2AA", true, "SW1A", "2AA"},
      {"EC1A 1BB", true, "EC1A", "1BB"}, {"1AA 1AA", false, "", ""},     {"SO17", false, "", ""},
      {"SO17 1B1", false, "", ""},       {"ABC1 1AA", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string o, i;
    EXPECT_EQ(splitUnitPostcode(c.text, o, i), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(o + "|" + i, std::string(c.outward) + "|" + c.inward);
    }
  }
  // naturalLess compares runs of digits by value. So "AB9" comes before "AB10", and "B1 10" before
  // "B2" because 1 is less than 2. A code comes before its own extensions ("B1" before "B1 1"),
  // and "B10" before "BA1" because a digit sorts before a letter.
  std::vector<std::string> codes = {"B10", "B2", "B1 2", "AB10", "B1", "AB9", "B1 10", "B1 1", "BA1"};
  std::sort(codes.begin(), codes.end(), naturalLess);
  EXPECT_EQ(codes, (std::vector<std::string>{"AB9", "AB10", "B1", "B1 1", "B1 2", "B1 10", "B2", "B10", "BA1"}));
}
