/*
 * Fills the missing heights of one grid from another and eases the two together near each gap. A
 * two-pass chamfer transform gives each pixel's distance to the nearest gap, and that distance,
 * scaled by the row's ground size, becomes the primary's weight.
 */
#include "relief/source_blend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvane::relief {

bool hasGaps(const ElevationGrid& grid) {
  return std::any_of(grid.z.begin(), grid.z.end(), [](float v) { return std::isnan(v); });
}

namespace {

// Distance in pixels from each pixel to the nearest gap, by the two-pass chamfer transform
// with steps of 1 and √2 (Borgefors 1986).
std::vector<double> distanceToGap(const ElevationGrid& g) {
  constexpr double kFar = std::numeric_limits<double>::max() / 4, kDiagonal = M_SQRT2;
  const int W = g.width, H = g.height;
  std::vector<double> d(g.z.size());
  // Gaps start at 0 and all else far away; the forward pass takes the left and upper neighbours,
  // the backward pass the right and lower, so each pixel ends with its shortest step path.
  for (std::size_t p = 0; p < d.size(); ++p) d[p] = std::isnan(g.z[p]) ? 0.0 : kFar;
  auto at = [&](int x, int y) -> double& { return d[static_cast<std::size_t>(y) * W + x]; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double& v = at(x, y);
      if (x > 0) v = std::min(v, at(x - 1, y) + 1);
      if (y > 0) {
        v = std::min(v, at(x, y - 1) + 1);
        if (x > 0) v = std::min(v, at(x - 1, y - 1) + kDiagonal);
        if (x + 1 < W) v = std::min(v, at(x + 1, y - 1) + kDiagonal);
      }
    }
  for (int y = H - 1; y >= 0; --y)
    for (int x = W - 1; x >= 0; --x) {
      double& v = at(x, y);
      if (x + 1 < W) v = std::min(v, at(x + 1, y) + 1);
      if (y + 1 < H) {
        v = std::min(v, at(x, y + 1) + 1);
        if (x + 1 < W) v = std::min(v, at(x + 1, y + 1) + kDiagonal);
        if (x > 0) v = std::min(v, at(x - 1, y + 1) + kDiagonal);
      }
    }
  return d;
}

}  // namespace

void fillGaps(ElevationGrid& primary, const ElevationGrid& secondary, double bandMetres) {
  // A grid with no gaps is left untouched, and the distance pass is skipped.
  if (!hasGaps(primary)) return;
  const std::vector<double> distance = distanceToGap(primary);
  for (int y = 0; y < primary.height; ++y) {
    const double perPixel = primary.cell[y] / bandMetres;
    for (int x = 0; x < primary.width; ++x) {
      const std::size_t p = static_cast<std::size_t>(y) * primary.width + x;
      const float other = secondary.z[p];
      float& mine = primary.z[p];
      if (std::isnan(other)) continue;
      if (std::isnan(mine)) {
        mine = other;
        continue;
      }
      // With 2 m pixels and a 20 m band, perPixel is 0.1; a pixel 3 pixels from a gap keeps 0.3 of
      // its own height and takes 0.7 of the secondary's, and from 10 pixels on it is unchanged.
      const double weight = std::min(1.0, distance[p] * perPixel);
      mine = float(weight * mine + (1.0 - weight) * other);
    }
  }
}

}  // namespace corvane::relief
