// The enhanced views of an elevation grid. Every field covers the grid less
// its margin on each side; NaN marks pixels without elevation.
#pragma once

#include <cstdint>
#include <vector>

#include "relief/elevation_grid.h"
#include "relief/tile_geometry.h"

namespace corvane::relief {

using Field = std::vector<float>;

struct ShadeSettings {
  double azimuth = 315.0;  // degrees clockwise from north, towards the light
  double altitude = 45.0;  // degrees above the horizon
  double exaggeration = 1.0;
  bool multidirectional = false;  // four lights (225, 270, 315, 360), oblique-weighted
};

// Share of light falling on the ground, 0..1.
Field shade(const ElevationGrid& grid, int margin, const ShadeSettings& settings);
// Slope in degrees.
Field slope(const ElevationGrid& grid, int margin);
// Elevation minus its smoothed trend (reach `radius` metres), in metres.
Field localRelief(const ElevationGrid& grid, int margin, double radius);
// Share of the sky seen from each pixel, 0..1, from the horizon along
// `directions` directions out to `radius` metres.
Field skyView(const ElevationGrid& grid, int margin, double radius, int directions);

struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // 4 bytes a pixel; alpha 0 where there is no data
};

Rgba renderView(View view, const ElevationGrid& grid, int margin);
// The same for a tile of `zoom`, the radii scaled to it (view_tuning.h); the one above is for
// zoom 16 and finer.
Rgba renderView(View view, const ElevationGrid& grid, int margin, int zoom);

}  // namespace corvane::relief
