/*
 * Checks the geometry helpers built on GEOS: growing a country over the sea up to a neighbour,
 * finding a shared border and widening it into a band, dropping small parts and holes, projecting
 * degrees to local metres and back, simplifying to a point budget, and cutting a shape into grid
 * cells. Each test makes its own Geos context and builds shapes with makePolygons, given as a list
 * of polygons, each an outer ring plus a list of hole rings. Results are judged only through GEOS
 * measures and predicates, so the tests do not depend on how the helpers build their output.
 */
#include "shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace corvane::data;

namespace {

// Axis-aligned rectangle as one polygon with no holes, corners listed counter-clockwise without
// repeating the first one.
GeomPtr square(const Geos& geos, double x0, double y0, double x1, double y1) {
  return makePolygons(geos, {{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {}}});
}

// GEOSCovers_r returns 1 for true, 0 for false and 2 on an exception, so comparing with 1 counts
// an error as not covered; points on the boundary count as covered.
bool covers(const Geos& geos, const GEOSGeometry* g, double x, double y) {
  GeomPtr p = own(geos, GEOSGeom_createPointFromXY_r(geos.handle(), x, y), "point");
  return GEOSCovers_r(geos.handle(), g, p.get()) == 1;
}

}  // namespace

// A country A beside its neighbour B: A grows over the sea but never into B.
TEST(Shapes, GrowOverSeaStopsAtTheNeighbour) {
  Geos geos;
  GeomPtr a = square(geos, 0, 0, 10000, 10000);
  GeomPtr b = square(geos, 10000, 0, 20000, 10000);
  // The margin is 1000 units. The point (10500, 10500) lies outside both squares, about 707 from
  // A's corner at (10000, 10000), which is within the margin. The point (10500, 5000) is equally
  // close to A's east side, but it lies inside B.
  GeomPtr grown = growOverSea(geos, a.get(), b.get(), 1000);
  EXPECT_TRUE(covers(geos, grown.get(), -900, 5000));    // sea west of A
  EXPECT_TRUE(covers(geos, grown.get(), 10500, 10500));  // sea north of B, near A's corner
  EXPECT_FALSE(covers(geos, grown.get(), 10500, 5000));  // B's land
  EXPECT_FALSE(covers(geos, grown.get(), -1100, 5000));  // beyond the margin
}

TEST(Shapes, BorderBandLiesOnBothSidesOfTheSharedBorderOnly) {
  Geos geos;
  GeomPtr a = square(geos, 0, 0, 10000, 10000);
  GeomPtr b = square(geos, 10000, 0, 20000, 10000);
  // The shared side is the line x = 10000, running from y 0 to 10000, so its length is 10000. The
  // 30 of slack allows a little extra length, while the 40000 of A's whole outline would fail.
  GeomPtr border = sharedBorder(geos, a.get(), b.get(), 10);
  double length = 0;
  GEOSLength_r(geos.handle(), border.get(), &length);
  EXPECT_NEAR(length, 10000, 30);  // the shared side, not the coast
  // A band 1000 wide puts x = 9100 and x = 10900 inside it, each 900 from the border. Inside A at
  // x = 5000 and off A's west coast at x = -500 are far from the border.
  GeomPtr strip = band(geos, border.get(), 1000);
  EXPECT_TRUE(covers(geos, strip.get(), 9100, 5000));
  EXPECT_TRUE(covers(geos, strip.get(), 10900, 5000));
  EXPECT_FALSE(covers(geos, strip.get(), 5000, 5000));
  EXPECT_FALSE(covers(geos, strip.get(), -500, 5000));
}

TEST(Shapes, DropSmallPartsKeepsLargeIslandsAndLakes) {
  Geos geos;
  GeomPtr g =
      makePolygons(geos, {
                             {{{0, 0}, {100, 0}, {100, 100}, {0, 100}},
                              {{{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {{50, 50}, {51, 50}, {51, 51}, {50, 51}}}},
                             {{{200, 0}, {201, 0}, {201, 1}, {200, 1}}, {}},
                         });
  // The outer square has area 10000, its holes 100 and 1, and the separate islet 1. With a limit
  // of 50, only the 100 hole and the square survive, leaving one polygon of 9900.
  GeomPtr kept = dropSmallParts(geos, g.get(), 50);
  EXPECT_EQ(GEOSGetNumGeometries_r(geos.handle(), kept.get()), 1);
  double area = 0;
  GEOSArea_r(geos.handle(), kept.get(), &area);
  EXPECT_DOUBLE_EQ(area, 10000 - 100);  // the 1 m2 lake and islet are gone, the 100 m2 lake stays
}

TEST(Shapes, LocalProjectionIsTrueAtItsCentreAndRoundTrips) {
  Geos geos;
  // The projection is centred on latitude 60, where east-west distances should come out true.
  LocalProjection projection(60);
  GeomPtr degrees = square(geos, 10, 60, 11, 60.001);
  GeomPtr metres = projection.toMetres(geos, degrees.get());
  double width = 0;
  GEOSGeom_getXMax_r(geos.handle(), metres.get(), &width);
  double west = 0;
  GEOSGeom_getXMin_r(geos.handle(), metres.get(), &west);
  // One degree of longitude at latitude 60 on a sphere of radius 6371008.8 m is R·cos 60°·π/180,
  // about 55597.5 m. The square's south edge lies on latitude 60 itself, so the width must match
  // to a centimetre.
  EXPECT_NEAR(width - west, 6371008.8 * std::cos(std::numbers::pi / 3) * std::numbers::pi / 180, 0.01);
  GeomPtr back = projection.toDegrees(geos, metres.get());
  // The round trip must land within 1e-9 degrees of every original vertex.
  EXPECT_EQ(GEOSEqualsExact_r(geos.handle(), back.get(), degrees.get(), 1e-9), 1);
}

TEST(Shapes, SimplifyToPointsMeetsTheBudget) {
  Geos geos;
  GeomPtr centre = own(geos, GEOSGeom_createPointFromXY_r(geos.handle(), 0, 0), "point");
  // GEOS draws the disc with 200 segments per quarter circle, about 800 vertices, which is far
  // over the budget below.
  GeomPtr disc = own(geos, GEOSBuffer_r(geos.handle(), centre.get(), 1000, 200), "disc");
  ASSERT_GT(countPoints(geos, disc.get()), 500u);
  // The count must come in at or under 100 but above 80, so the budget is met without throwing
  // most of the outline away.
  GeomPtr fewer = simplifyToPoints(geos, disc.get(), 100);
  EXPECT_LE(countPoints(geos, fewer.get()), 100u);
  EXPECT_GT(countPoints(geos, fewer.get()), 80u);
}

// Cutting keeps the area and the holes, and leaves no piece wider than a cell.
TEST(Shapes, CutIntoCellsKeepsTheOutline) {
  Geos geos;
  GeomPtr g = makePolygons(
      geos, {{{{0.2, 0.2}, {3.7, 0.2}, {3.7, 2.9}, {0.2, 2.9}}, {{{1.5, 1.5}, {2.5, 1.5}, {2.5, 2.5}, {1.5, 2.5}}}}});
  // The rectangle x 0.2..3.7 by y 0.2..2.9 has area 9.45, less the unit hole, leaving 8.45. The
  // cells are 1 unit wide.
  GeomPtr cut = cutIntoCells(geos, g.get(), 1);
  GEOSContextHandle_t h = geos.handle();
  double before = 0, after = 0;
  GEOSArea_r(h, g.get(), &before);
  GEOSArea_r(h, cut.get(), &after);
  EXPECT_NEAR(after, before, 1e-9);
  int pieces = GEOSGetNumGeometries_r(h, cut.get());
  EXPECT_EQ(pieces, 12);  // 4 columns by 3 rows of cells, the hole straddling four of them
  for (int i = 0; i < pieces; ++i) {
    double x0, x1, y0, y1;
    const GEOSGeometry* piece = GEOSGetGeometryN_r(h, cut.get(), i);
    GEOSGeom_getXMin_r(h, piece, &x0);
    GEOSGeom_getXMax_r(h, piece, &x1);
    GEOSGeom_getYMin_r(h, piece, &y0);
    GEOSGeom_getYMax_r(h, piece, &y1);
    EXPECT_LE(x1 - x0, 1.0 + 1e-12);
    EXPECT_LE(y1 - y0, 1.0 + 1e-12);
    // Each piece must sit inside one unit column. A piece from 0.2 to 1.0 gives floor 0 and ceil 1
    // minus 1, which is 0.
    EXPECT_EQ(std::floor(x0), std::ceil(x1) - 1);
  }
  // The point (2, 2) is the centre of the hole, so no piece may reach it.
  GeomPtr inHole = own(geos, GEOSGeom_createPointFromXY_r(h, 2, 2), "point");
  EXPECT_EQ(GEOSIntersects_r(h, cut.get(), inHole.get()), 0);
}
