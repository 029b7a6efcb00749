/*
 * Turns GEOS polygon geometry into a RingSet. Each shell and hole, including those nested in
 * multipolygons or collections, is read, rounded, cleaned and flattened. The set's bounding box
 * grows with every ring that is kept. formatCoordinate prints one coordinate with the same number
 * of decimals.
 */
#include "ring_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane::data {
namespace {

// scale is 10^decimals, as passed by ringSetOf.
double roundTo(double value, double scale) { return std::round(value * scale) / scale; }

void addRing(const Geos& geos, const GEOSGeometry* ring, double scale, RingSet& set) {
  GEOSContextHandle_t h = geos.handle();
  const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, ring);
  unsigned size = 0;
  if (!seq || !GEOSCoordSeq_getSize_r(h, seq, &size)) geos.fail("reading a ring");
  std::vector<double> xy(size * 2);
  if (size && !GEOSCoordSeq_copyToBuffer_r(h, seq, xy.data(), 0, 0)) geos.fail("reading a ring");
  std::vector<double> flat;
  for (unsigned i = 0; i < size; ++i) {
    double x = roundTo(xy[2 * i], scale), y = roundTo(xy[2 * i + 1], scale);
    // A point that rounding makes equal to the one before it is dropped.
    if (!flat.empty() && flat[flat.size() - 2] == x && flat.back() == y) continue;
    flat.push_back(x);
    flat.push_back(y);
  }
  while (flat.size() >= 4 && flat[0] == flat[flat.size() - 2] && flat[1] == flat.back()) flat.resize(flat.size() - 2);
  // Fewer than 6 values means fewer than 3 points, and the ring is dropped.
  if (flat.size() < 6) return;
  for (size_t i = 0; i < flat.size(); i += 2) {
    // Bounds start inverted (west 180, east -180), so the first kept point sets every side. Only
    // kept rings widen the box.
    set.bbox.west = std::min(set.bbox.west, flat[i]);
    set.bbox.east = std::max(set.bbox.east, flat[i]);
    set.bbox.south = std::min(set.bbox.south, flat[i + 1]);
    set.bbox.north = std::max(set.bbox.north, flat[i + 1]);
  }
  set.rings.push_back(std::move(flat));
}

void addPolygons(const Geos& geos, const GEOSGeometry* g, double scale, RingSet& set) {
  GEOSContextHandle_t h = geos.handle();
  int type = GEOSGeomTypeId_r(h, g);
  if (type == GEOS_POLYGON) {
    if (GEOSisEmpty_r(h, g)) return;
    addRing(geos, GEOSGetExteriorRing_r(h, g), scale, set);
    int holes = GEOSGetNumInteriorRings_r(h, g);
    for (int i = 0; i < holes; ++i) addRing(geos, GEOSGetInteriorRingN_r(h, g, i), scale, set);
  } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
    int n = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < n; ++i) addPolygons(geos, GEOSGetGeometryN_r(h, g, i), scale, set);
  }
}

}  // namespace

size_t RingSet::pointCount() const {
  size_t n = 0;
  for (const auto& ring : rings) n += ring.size() / 2;
  return n;
}

RingSet ringSetOf(const Geos& geos, const GEOSGeometry* polygons, int decimals) {
  RingSet set;
  addPolygons(geos, polygons, std::pow(10.0, decimals), set);
  return set;
}

std::string formatCoordinate(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s(text);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative value such as -0.000001 prints as "-0.00000", which trims to "-0".
  if (s == "-0") s = "0";
  return s;
}

}  // namespace corvane::data
