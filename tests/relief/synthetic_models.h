// Synthetic ground for the relief tests and benchmarks: earthworks on a gentle
// slope, as grids, terrarium WebP tiles and National Grid GeoTIFFs.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "relief/elevation_grid.h"
#include "relief/elevation_source.h"

namespace corvane::relief::testing {

// Metres above a datum at ground position (x east, y north) in metres: a
// sloping field with a round barrow and a ditched bank.
inline double earthworks(double x, double y) {
  double z = 50.0 + 0.03 * x + 0.02 * y;
  const double r2 = (x - 20) * (x - 20) + (y + 10) * (y + 10);
  z += 1.5 * std::exp(-r2 / (2 * 6.0 * 6.0));                 // barrow
  const double d = std::fabs(x + y * 0.3 + 25);               // distance-ish from the ditch line
  z -= 1.0 * std::exp(-d * d / (2 * 1.5 * 1.5));              // ditch
  z += 0.6 * std::exp(-(d - 4) * (d - 4) / (2 * 2.0 * 2.0));  // its bank
  return z;
}

// A grid of 1 m cells centred on the origin, filled from a model.
inline ElevationGrid modelGrid(int size, double cell, const std::function<double(double, double)>& model) {
  ElevationGrid g = uniformGrid(size, size, cell);
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c)
      g.z[r * size + c] = float(model((c - size / 2.0 + 0.5) * cell, (size / 2.0 - r - 0.5) * cell));
  return g;
}

// Writes the grid as an ESRI ASCII grid, which gdaldem reads.
std::string writeAsciiGrid(const ElevationGrid& g, const std::string& path);

// Terrarium-encoded lossless WebP of a 512-pixel terrain tile.
std::string terrariumTile(int size, const std::function<double(int col, int row)>& metres);

// A single-band float GeoTIFF on the National Grid (EPSG:27700), nodata -9999.
std::string nationalGridTiff(double east0, double north0, int width, int height, double pixel,
                             const std::function<double(double east, double north)>& metres);

}  // namespace corvane::relief::testing
