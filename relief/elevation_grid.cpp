/*
 * Makes empty grids, every height NaN, with a ground size for each row, and tells whether a grid
 * holds any elevation at all.
 */
#include "relief/elevation_grid.h"

#include <limits>

namespace corvane::relief {

bool ElevationGrid::hasData() const {
  for (float v : z)
    if (!std::isnan(v)) return true;
  return false;
}

ElevationGrid gridFor(const PixelWindow& window) {
  ElevationGrid grid = uniformGrid(window.width, window.height, 1.0);
  // Each row's size is read at its centre: with y0 = 100, row 0 uses pixel row 100.5.
  for (int r = 0; r < window.height; ++r) grid.cell[r] = pixelGroundSize(window.z, double(window.y0 + r) + 0.5);
  return grid;
}

ElevationGrid uniformGrid(int width, int height, double cellSize) {
  ElevationGrid grid;
  grid.width = width;
  grid.height = height;
  grid.z.assign(static_cast<std::size_t>(width) * height, std::numeric_limits<float>::quiet_NaN());
  grid.cell.assign(height, cellSize);
  return grid;
}

}  // namespace corvane::relief
