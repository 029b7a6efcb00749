/*
 * Checks tileRowsMeeting, which maps each tile row that a shape touches at a zoom to the ranges of
 * tile columns it touches in that row.
 */
#include "tile_rows.h"
#include "shapes.h"

#include <gtest/gtest.h>

using namespace corvane::data;

// At zoom 3 tiles are 45 degrees wide; rows 2 and 3 span latitudes 66.51..40.98 and 40.98..0.
TEST(TileRows, ColumnRangesPerRow) {
  // Zoom 3 has 8 columns of 45 degrees each, counted from longitude -180. Longitude 1 gives
  // 181/45, about 4.02, so column 4; 89 gives about 5.98, so column 5; 136 to 140 both fall in
  // column 7.
  Geos geos;
  GeomPtr shape = makePolygons(geos, {
                                         {{{1, 10}, {89, 10}, {89, 50}, {1, 50}}, {}},        // columns 4..5, rows 2..3
                                         {{{136, 30}, {140, 30}, {140, 35}, {136, 35}}, {}},  // column 7, row 3
                                     });
  TileRows rows = tileRowsMeeting(geos, shape.get(), 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.at(2), (ColumnRanges{{4, 5}}));
  // Column 6 is not touched, so row 3 holds two separate ranges, in column order.
  EXPECT_EQ(rows.at(3), (ColumnRanges{{4, 5}, {7, 7}}));
}

TEST(TileRows, EmptyOutlineHasNoRows) {
  Geos geos;
  // A shape with no polygons meets no tiles, whatever the zoom.
  GeomPtr nothing = makePolygons(geos, {});
  EXPECT_TRUE(tileRowsMeeting(geos, nothing.get(), 10).empty());
}
