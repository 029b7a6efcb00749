/*
 * Builds and transforms GEOS polygon geometry for outlines. makePolygons turns plain rings into a
 * valid multipolygon. The set operations, buffers and simplifiers then work on that, and most of
 * them pass their result through polygonalPart, so callers get a multipolygon whatever GEOS
 * returns. Every returned GeomPtr comes from own, which is given a label naming the step.
 * Distances and areas in metres assume the geometry has already gone through
 * LocalProjection::toMetres; toDegrees maps it back.
 */
#include "shapes.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace corvane::data {
namespace {

// The mean Earth radius in metres; kDegree converts degrees to radians.
constexpr double kEarthRadius = 6371008.8;
constexpr double kDegree = std::numbers::pi / 180.0;

// Fewer than 3 distinct corners encloses nothing (Natural Earth has a few such slivers).
bool enclosesSomething(const Ring& ring) {
  size_t n = ring.size();
  // A closing point that repeats the first is not counted: a closed square of 5 points counts 4,
  // and a ring A,B,A counts 2 and is rejected.
  if (n && ring.front().x == ring.back().x && ring.front().y == ring.back().y) --n;
  return n >= 3;
}

// Needs a non-empty ring, because it reads front(); callers check enclosesSomething first. The
// ring is returned for the caller to hand on to a polygon.
GEOSGeometry* makeRing(const Geos& geos, const Ring& ring) {
  std::vector<double> xy;
  xy.reserve(ring.size() * 2 + 2);
  for (const Point& p : ring) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  // GEOS linear rings must be closed, so an open ring gets its first point appended.
  if (ring.front().x != ring.back().x || ring.front().y != ring.back().y) {
    xy.push_back(ring.front().x);
    xy.push_back(ring.front().y);
  }
  GEOSContextHandle_t h = geos.handle();
  // The two zeros mean the buffer has no z and no m values.
  GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
  if (!seq) geos.fail("building a ring");
  GEOSGeometry* r = GEOSGeom_createLinearRing_r(h, seq);
  if (!r) geos.fail("building a ring");
  return r;
}

// Recurses through multipolygons and collections and clones each non-empty polygon into out;
// points and lines are skipped. The caller owns the clones.
void collectPolygons(const Geos& geos, const GEOSGeometry* g, std::vector<GEOSGeometry*>& out) {
  GEOSContextHandle_t h = geos.handle();
  int type = GEOSGeomTypeId_r(h, g);
  if (type == GEOS_POLYGON) {
    if (!GEOSisEmpty_r(h, g)) out.push_back(GEOSGeom_clone_r(h, g));
  } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
    int n = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < n; ++i) collectPolygons(geos, GEOSGetGeometryN_r(h, g, i), out);
  }
}

// The new collection takes ownership of every pointer in polygons; an empty vector gives an empty
// multipolygon.
GeomPtr multiPolygonOf(const Geos& geos, std::vector<GEOSGeometry*> polygons) {
  return own(geos,
             GEOSGeom_createCollection_r(geos.handle(), GEOS_MULTIPOLYGON, polygons.data(),
                                         static_cast<unsigned>(polygons.size())),
             "collecting polygons");
}

}  // namespace

GeomPtr makePolygons(const Geos& geos, const std::vector<PolygonRings>& polygons) {
  GEOSContextHandle_t h = geos.handle();
  std::vector<GEOSGeometry*> parts;
  for (const PolygonRings& p : polygons) {
    // A shell that encloses nothing is dropped along with its holes; a degenerate hole is dropped
    // on its own.
    if (!enclosesSomething(p.shell)) continue;
    std::vector<GEOSGeometry*> holes;
    for (const Ring& hole : p.holes)
      if (enclosesSomething(hole)) holes.push_back(makeRing(geos, hole));
    GEOSGeometry* poly =
        GEOSGeom_createPolygon_r(h, makeRing(geos, p.shell), holes.data(), static_cast<unsigned>(holes.size()));
    if (!poly) geos.fail("building a polygon");
    parts.push_back(poly);
  }
  GeomPtr raw = multiPolygonOf(geos, std::move(parts));
  // Only an invalid result is repaired. The repair can yield lines or points where parts collapse,
  // hence polygonalPart.
  if (GEOSisValid_r(h, raw.get()) == 1) return raw;
  GeomPtr fixed = own(geos, GEOSMakeValid_r(h, raw.get()), "repairing an outline");
  return polygonalPart(geos, fixed.get());
}

GeomPtr polygonalPart(const Geos& geos, const GEOSGeometry* g) {
  std::vector<GEOSGeometry*> polygons;
  collectPolygons(geos, g, polygons);
  return multiPolygonOf(geos, std::move(polygons));
}

GeomPtr clone(const Geos& geos, const GEOSGeometry* g) {
  return own(geos, GEOSGeom_clone_r(geos.handle(), g), "copying");
}

GeomPtr unionAll(const Geos& geos, std::vector<GeomPtr> parts) {
  std::vector<GEOSGeometry*> raw;
  // The collection takes ownership of the geometries, so each GeomPtr must release its pointer
  // first.
  for (GeomPtr& p : parts) raw.push_back(p.release());
  GeomPtr collection = own(geos,
                           GEOSGeom_createCollection_r(geos.handle(), GEOS_GEOMETRYCOLLECTION, raw.data(),
                                                       static_cast<unsigned>(raw.size())),
                           "collecting");
  // A unary union dissolves overlaps and shared edges between the parts.
  return own(geos, GEOSUnaryUnion_r(geos.handle(), collection.get()), "union");
}

GeomPtr difference(const Geos& geos, const GEOSGeometry* a, const GEOSGeometry* b) {
  return own(geos, GEOSDifference_r(geos.handle(), a, b), "difference");
}

GeomPtr intersection(const Geos& geos, const GEOSGeometry* a, const GEOSGeometry* b) {
  return own(geos, GEOSIntersection_r(geos.handle(), a, b), "intersection");
}

GeomPtr clipToBox(const Geos& geos, const GEOSGeometry* g, const Box& box) {
  GeomPtr rect =
      own(geos, GEOSGeom_createRectangle_r(geos.handle(), box.west, box.south, box.east, box.north), "building a box");
  GeomPtr clipped = intersection(geos, g, rect.get());
  // Touching the box side can leave lines or points in the intersection; polygonalPart drops them.
  return polygonalPart(geos, clipped.get());
}

bool intersects(const Geos& geos, const GEOSGeometry* a, const GEOSGeometry* b) {
  // GEOS answers 1 for true, 0 for false and 2 for an error.
  char r = GEOSIntersects_r(geos.handle(), a, b);
  if (r == 2) geos.fail("intersection test");
  return r == 1;
}

bool envelopesMeet(const Geos& geos, const GEOSGeometry* a, const GEOSGeometry* b) {
  GEOSContextHandle_t h = geos.handle();
  double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
  if (GEOSGeom_getXMin_r(h, a, &ax0) == 0 || GEOSGeom_getYMin_r(h, a, &ay0) == 0 ||
      GEOSGeom_getXMax_r(h, a, &ax1) == 0 || GEOSGeom_getYMax_r(h, a, &ay1) == 0 ||
      GEOSGeom_getXMin_r(h, b, &bx0) == 0 || GEOSGeom_getYMin_r(h, b, &by0) == 0 ||
      GEOSGeom_getXMax_r(h, b, &bx1) == 0 || GEOSGeom_getYMax_r(h, b, &by1) == 0)
    return false;  // an empty geometry meets nothing
  // Closed intervals, so boxes that only touch still count as meeting.
  return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}

// At centre latitude 60° the scale is R·cos 60° ≈ 3185504 m per radian.
LocalProjection::LocalProjection(double centreLatitude) : scale_(kEarthRadius * std::cos(centreLatitude * kDegree)) {}

GeomPtr LocalProjection::toMetres(const Geos& geos, const GEOSGeometry* lonLat) const {
  // A lambda without captures converts to the plain callback GEOS needs; the scale travels through
  // the data pointer.
  auto forward = [](double* x, double* y, void* data) -> int {
    double scale = *static_cast<double*>(data);
    // Returning 0 fails the transform within 0.1° of a pole, where the Mercator y grows without
    // bound.
    if (std::abs(*y) >= 89.9) return 0;
    *x = scale * *x * kDegree;
    *y = scale * std::log(std::tan(std::numbers::pi / 4 + *y * kDegree / 2));
    return 1;
  };
  double scale = scale_;
  return own(geos, GEOSGeom_transformXY_r(geos.handle(), lonLat, forward, &scale), "projecting to metres");
}

GeomPtr LocalProjection::toDegrees(const Geos& geos, const GEOSGeometry* metres) const {
  auto inverse = [](double* x, double* y, void* data) -> int {
    double scale = *static_cast<double*>(data);
    *x = *x / scale / kDegree;
    *y = (2 * std::atan(std::exp(*y / scale)) - std::numbers::pi / 2) / kDegree;
    return 1;
  };
  double scale = scale_;
  return own(geos, GEOSGeom_transformXY_r(geos.handle(), metres, inverse, &scale), "projecting to degrees");
}

GeomPtr growOverSea(const Geos& geos, const GEOSGeometry* area, const GEOSGeometry* others, double metres) {
  // Eight segments per quarter circle round the corners of the buffer.
  GeomPtr grown = own(geos, GEOSBuffer_r(geos.handle(), area, metres, 8), "growing");
  GeomPtr overSea = difference(geos, grown.get(), others);
  std::vector<GeomPtr> parts;
  parts.push_back(std::move(overSea));
  // Subtracting others can remove parts of the area that overlap its neighbours; the union with
  // the original puts them back.
  parts.push_back(clone(geos, area));  // keep every bit of the area, whatever the neighbours claim
  GeomPtr merged = unionAll(geos, std::move(parts));
  return polygonalPart(geos, merged.get());
}

GeomPtr sharedBorder(const Geos& geos, const GEOSGeometry* area, const GEOSGeometry* others, double toleranceMetres) {
  GeomPtr outline = own(geos, GEOSBoundary_r(geos.handle(), area), "outlining");
  // Returns lines, not polygons: the part of the area's boundary lying within the tolerance of the
  // neighbours.
  GeomPtr near = own(geos, GEOSBuffer_r(geos.handle(), others, toleranceMetres, 4), "widening the neighbours");
  return intersection(geos, outline.get(), near.get());
}

GeomPtr band(const Geos& geos, const GEOSGeometry* lines, double metres) {
  GeomPtr b = own(geos, GEOSBuffer_r(geos.handle(), lines, metres, 8), "building the border band");
  return polygonalPart(geos, b.get());
}

GeomPtr unevenBand(const Geos& geos, const GEOSGeometry* lines, const GEOSGeometry* area, double inside,
                   double outside) {
  // With inside 500 and outside 2000, the result reaches 500 m into the area and 2 km beyond it.
  GeomPtr near = band(geos, lines, inside);
  GeomPtr far = band(geos, lines, outside);
  std::vector<GeomPtr> parts;
  parts.push_back(intersection(geos, near.get(), area));
  parts.push_back(difference(geos, far.get(), area));
  GeomPtr merged = unionAll(geos, std::move(parts));
  return polygonalPart(geos, merged.get());
}

GeomPtr grow(const Geos& geos, const GEOSGeometry* area, double metres) {
  GeomPtr grown = own(geos, GEOSBuffer_r(geos.handle(), area, metres, 8), "growing");
  return polygonalPart(geos, grown.get());
}

GeomPtr simplify(const Geos& geos, const GEOSGeometry* g, double toleranceMetres) {
  GeomPtr s = own(geos, GEOSTopologyPreserveSimplify_r(geos.handle(), g, toleranceMetres), "simplifying");
  return polygonalPart(geos, s.get());
}

GeomPtr simplifyToPoints(const Geos& geos, const GEOSGeometry* g, size_t maxPoints) {
  if (countPoints(geos, g) <= maxPoints) return clone(geos, g);
  double low = 0, high = 1;
  while (countPoints(geos, simplify(geos, g, high).get()) > maxPoints) high *= 2;
  // Forty halvings narrow the interval by about 10^12, at the cost of one simplification per step.
  for (int step = 0; step < 40; ++step) {
    double mid = (low + high) / 2;
    if (countPoints(geos, simplify(geos, g, mid).get()) > maxPoints) low = mid;
    else high = mid;
  }
  return simplify(geos, g, high);
}

GeomPtr dropSmallParts(const Geos& geos, const GEOSGeometry* g, double minArea) {
  GEOSContextHandle_t h = geos.handle();
  std::vector<GEOSGeometry*> polygons;
  collectPolygons(geos, g, polygons);
  std::vector<GEOSGeometry*> kept;
  for (GEOSGeometry* poly : polygons) {
    // Takes each clone from collectPolygons, so it is destroyed on every path out of this
    // iteration, including when the polygon is dropped.
    GeomPtr owned(poly, GeomDeleter{h});
    double area = 0;
    // The shell is measured without its holes, so an island with a large lake is judged by its
    // full extent.
    GeomPtr shellOnly =
        own(geos, GEOSGeom_createPolygon_r(h, GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, poly)), nullptr, 0),
            "measuring an island");
    GEOSArea_r(h, shellOnly.get(), &area);
    // Areas are in squared coordinate units, which are square metres after toMetres.
    if (area < minArea) continue;
    std::vector<GEOSGeometry*> holes;
    int n = GEOSGetNumInteriorRings_r(h, poly);
    for (int i = 0; i < n; ++i) {
      const GEOSGeometry* hole = GEOSGetInteriorRingN_r(h, poly, i);
      GeomPtr holeArea =
          own(geos, GEOSGeom_createPolygon_r(h, GEOSGeom_clone_r(h, hole), nullptr, 0), "measuring a lake");
      double a = 0;
      GEOSArea_r(h, holeArea.get(), &a);
      // Only holes of at least minArea are kept; smaller lakes are filled in.
      if (a >= minArea) holes.push_back(GEOSGeom_clone_r(h, hole));
    }
    GEOSGeometry* rebuilt = GEOSGeom_createPolygon_r(h, GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, poly)),
                                                     holes.data(), static_cast<unsigned>(holes.size()));
    if (!rebuilt) geos.fail("rebuilding a polygon");
    kept.push_back(rebuilt);
  }
  return multiPolygonOf(geos, std::move(kept));
}

GeomPtr cutIntoCells(const Geos& geos, const GEOSGeometry* lonLat, double cellDegrees) {
  GEOSContextHandle_t h = geos.handle();
  std::vector<GEOSGeometry*> pieces;
  double west, south, east, north;
  // An empty input, or one whose bounds cannot be read, gives an empty multipolygon.
  if (GEOSisEmpty_r(h, lonLat) || !GEOSGeom_getXMin_r(h, lonLat, &west) || !GEOSGeom_getYMin_r(h, lonLat, &south) ||
      !GEOSGeom_getXMax_r(h, lonLat, &east) || !GEOSGeom_getYMax_r(h, lonLat, &north))
    return multiPolygonOf(geos, {});
  // The prepared form speeds up the repeated per-cell tests; it is destroyed after the loops.
  const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, lonLat);
  if (!prepared) geos.fail("preparing the outline");
  // The grid starts at the multiple of the cell size at or below the bounds: west −5.7 with 0.5°
  // cells starts at −6.0.
  for (double y = std::floor(south / cellDegrees) * cellDegrees; y < north; y += cellDegrees) {
    for (double x = std::floor(west / cellDegrees) * cellDegrees; x < east; x += cellDegrees) {
      GeomPtr cell =
          own(geos, GEOSGeom_createRectangle_r(h, x, y, x + cellDegrees, y + cellDegrees), "building a cell");
      // Cells that miss the outline are skipped, and cells wholly inside are copied whole rather
      // than intersected.
      if (GEOSPreparedIntersects_r(h, prepared, cell.get()) != 1) continue;
      GeomPtr piece = GEOSPreparedContains_r(h, prepared, cell.get()) == 1 ? clone(geos, cell.get())
                                                                           : intersection(geos, lonLat, cell.get());
      collectPolygons(geos, piece.get(), pieces);
    }
  }
  GEOSPreparedGeom_destroy_r(h, prepared);
  return multiPolygonOf(geos, std::move(pieces));
}

size_t countPoints(const Geos& geos, const GEOSGeometry* g) {
  // GEOS returns −1 on error.
  int n = GEOSGetNumCoordinates_r(geos.handle(), g);
  if (n < 0) geos.fail("counting points");
  return static_cast<size_t>(n);
}

}  // namespace corvane::data
