// Polygon operations the outlines need, on GEOS geometries.
// Distances and areas are in metres of a local conformal projection (see LocalProjection).
#pragma once

#include "geos_context.h"

#include <vector>

namespace corvane::data {

struct Point {
  double x;
  double y;
};
using Ring = std::vector<Point>;  // open or closed; closed when built
struct PolygonRings {
  Ring shell;
  std::vector<Ring> holes;
};

struct Box {
  double west, south, east, north;
};

// A multipolygon from rings, repaired so later operations can trust it.
GeomPtr makePolygons(const Geos& geos, const std::vector<PolygonRings>& polygons);

// Only the polygons of a result (drops points and lines an intersection may add).
GeomPtr polygonalPart(const Geos& geos, const GEOSGeometry* g);

GeomPtr clone(const Geos& geos, const GEOSGeometry* g);
GeomPtr unionAll(const Geos& geos, std::vector<GeomPtr> parts);
GeomPtr difference(const Geos& geos, const GEOSGeometry* a, const GEOSGeometry* b);
GeomPtr intersection(const Geos& geos, const GEOSGeometry* a, const GEOSGeometry* b);
GeomPtr clipToBox(const Geos& geos, const GEOSGeometry* g, const Box& box);
bool intersects(const Geos& geos, const GEOSGeometry* a, const GEOSGeometry* b);
bool envelopesMeet(const Geos& geos, const GEOSGeometry* a, const GEOSGeometry* b);

// Scaled Mercator around one latitude: true metres and true angles there, so buffers
// and tolerances mean what they say across an area the size of a country.
class LocalProjection {
 public:
  explicit LocalProjection(double centreLatitude);
  GeomPtr toMetres(const Geos& geos, const GEOSGeometry* lonLat) const;
  GeomPtr toDegrees(const Geos& geos, const GEOSGeometry* metres) const;

 private:
  double scale_;
};

// The area grown by `metres` everywhere except over the land of `others`.
GeomPtr growOverSea(const Geos& geos, const GEOSGeometry* area, const GEOSGeometry* others, double metres);

// The parts of the area's outline it shares with `others` (its land borders).
// Shared edges may differ by rounding, hence the tolerance.
GeomPtr sharedBorder(const Geos& geos, const GEOSGeometry* area, const GEOSGeometry* others, double toleranceMetres);

// Everything within `metres` of the lines, on both sides.
GeomPtr band(const Geos& geos, const GEOSGeometry* lines, double metres);

// A band along the lines that reaches `inside` metres into the area and `outside` metres
// beyond it.
GeomPtr unevenBand(const Geos& geos, const GEOSGeometry* lines, const GEOSGeometry* area, double inside,
                   double outside);

// Everything within `metres` of the area, in every direction.
GeomPtr grow(const Geos& geos, const GEOSGeometry* area, double metres);

// Douglas-Peucker that keeps rings valid and apart.
GeomPtr simplify(const Geos& geos, const GEOSGeometry* g, double toleranceMetres);

// Simplifies with the smallest tolerance that brings the points down to at most `maxPoints`.
GeomPtr simplifyToPoints(const Geos& geos, const GEOSGeometry* g, size_t maxPoints);

// Drops polygons (islands) smaller than `minArea`, and holes smaller than it.
GeomPtr dropSmallParts(const Geos& geos, const GEOSGeometry* g, double minArea);

// Cuts the polygons along a grid of `cellDegrees` (aligned to multiples of it), so that no
// ring is longer than the coastline inside one cell. The pieces share their cut edges
// exactly, so the even-odd count over them still gives the same inside.
GeomPtr cutIntoCells(const Geos& geos, const GEOSGeometry* lonLat, double cellDegrees);

size_t countPoints(const Geos& geos, const GEOSGeometry* g);

}  // namespace corvane::data
