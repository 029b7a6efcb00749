// A block of elevations on the Web Mercator pixel grid, with the ground size
// of each row, from which the views are computed.
#pragma once

#include <cmath>
#include <vector>

#include "relief/tile_geometry.h"

namespace corvane::relief {

struct ElevationGrid {
  int width = 0, height = 0;
  std::vector<float> z;      // metres, row-major; NaN where there is no data
  std::vector<double> cell;  // ground size of a pixel of each row, metres

  float at(int x, int y) const { return z[static_cast<std::size_t>(y) * width + x]; }
  bool hasData() const;
};

// An empty grid (all NaN) shaped for a window, with its rows' ground sizes.
ElevationGrid gridFor(const PixelWindow& window);
// A grid of one ground size everywhere (for comparisons with projected models).
ElevationGrid uniformGrid(int width, int height, double cellSize);

}  // namespace corvane::relief
