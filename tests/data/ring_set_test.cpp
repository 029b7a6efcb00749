#include "ring_set.h"
#include "shapes.h"

#include <gtest/gtest.h>

using namespace corvane::data;

// Rounding to the page's precision: repeated points and the closing repeat go, rings that
// collapse go, holes stay as rings of their own.
TEST(RingSet, RoundsAndCleansRings) {
  Geos geos;
  GeomPtr g =
      makePolygons(geos, {
                             {{{1.00001, 2}, {1.00004, 2}, {3, 2}, {3, 4}, {1, 4}}, {{{2, 3}, {2.5, 3}, {2.5, 3.5}}}},
                             {{{10, 10}, {10.00001, 10}, {10.00002, 10.00001}}, {}},  // vanishes at 4 decimals
                         });
  RingSet set = ringSetOf(geos, g.get(), 4);
  ASSERT_EQ(set.rings.size(), 2u);
  EXPECT_EQ(set.rings[0].size(), 8u);  // (1,2) once, no closing repeat
  EXPECT_EQ(set.rings[1].size(), 6u);
  EXPECT_EQ(set.pointCount(), 7u);
  EXPECT_DOUBLE_EQ(set.bbox.west, 1);
  EXPECT_DOUBLE_EQ(set.bbox.south, 2);
  EXPECT_DOUBLE_EQ(set.bbox.east, 3);
  EXPECT_DOUBLE_EQ(set.bbox.north, 4);
  for (size_t i = 2; i < set.rings[0].size(); i += 2)
    EXPECT_FALSE(set.rings[0][i] == set.rings[0][i - 2] && set.rings[0][i + 1] == set.rings[0][i - 1]);
}

TEST(RingSet, FormatsCoordinatesShortly) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {-124.78980, 4, "-124.7898"}, {52.5, 4, "52.5"},      {7, 4, "7"},       {-0.00001, 4, "0"},
      {49.12345, 5, "49.12345"},    {73.9016, 3, "73.902"}, {-0.0004, 3, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatCoordinate(c.value, c.decimals), c.text) << c.value;
}
