// British National Grid references for the sheet's position line.
#pragma once

#include <optional>
#include <string>

namespace corvane::print {

struct GridPoint {
  double east = 0, north = 0;  // metres on the National Grid (OSGB36)
};

// WGS84 latitude and longitude to National Grid metres, by the Ordnance
// Survey's Helmert transformation and Transverse Mercator projection (good to
// a few metres, plenty for a printed reference).
GridPoint toNationalGrid(double lat, double lon);

// "SU 10234 69876" (1 m) for a point in Great Britain's grid, nullopt outside it.
std::optional<std::string> gridReference(double lat, double lon);

}  // namespace corvane::print
