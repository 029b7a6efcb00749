// Ring sets: outlines as flat longitude/latitude lists, the form the page tests points against.
#pragma once

#include "geos_context.h"

#include <string>
#include <vector>

namespace corvane::data {

struct Bounds {
  double west = 180, south = 90, east = -180, north = -90;
};

struct RingSet {
  Bounds bbox;
  std::vector<std::vector<double>> rings;  // lng, lat, lng, lat, ...; implicitly closed
  size_t pointCount() const;
};

// Every shell and hole of the polygons, rounded to `decimals`, without repeated points or
// the closing repeat; rings that rounding leaves with fewer than 3 points are dropped.
RingSet ringSetOf(const Geos& geos, const GEOSGeometry* polygons, int decimals);

// A coordinate as the page reads it: at most `decimals` places, no trailing zeros, no "-0".
std::string formatCoordinate(double value, int decimals);

}  // namespace corvane::data
