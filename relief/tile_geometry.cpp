/*
 * Turns request paths of the form /pro/view/z/x/y.webp into a checked tile address, and maps
 * global Web Mercator pixel positions at a zoom to longitude, latitude and ground metres per
 * pixel. Margins tie the two together: marginFor finds how many pixels the widest view radius
 * needs at the tile's finest row, and tileWindow grows the tile by that many pixels on each side
 * so the views can read past its edges.
 */
#include "relief/tile_geometry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "relief/view_tuning.h"

namespace corvane::relief {
namespace {

// Order must match the View enumerators, since viewNamed casts an index to View and viewName
// indexes by the enumerator.
constexpr std::array<std::string_view, 5> kViewNames = {"hillshade", "detail", "slrm", "svf", "combined"};

std::optional<std::int64_t> readNumber(std::string_view text) {
  // Seven digits is more than any coordinate needs; the largest at zoom 17 is 131071.
  if (text.empty() || text.size() > 7) return std::nullopt;
  // One address per tile: no sign, no leading zeros.
  if (text[0] < '0' || text[0] > '9' || (text[0] == '0' && text.size() > 1)) return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<View> viewNamed(std::string_view name) {
  for (std::size_t i = 0; i < kViewNames.size(); ++i)
    if (kViewNames[i] == name) return static_cast<View>(i);
  return std::nullopt;
}

std::string_view viewName(View view) { return kViewNames[static_cast<std::size_t>(view)]; }

bool isReliefPath(std::string_view path) { return path.starts_with("/pro/"); }

std::optional<TileAddress> parseTilePath(std::string_view path) {
  if (!isReliefPath(path) || !path.ends_with(".webp")) return std::nullopt;
  // Drops "/pro/" and ".webp", both five characters long.
  path.remove_prefix(5);
  path.remove_suffix(5);
  std::array<std::string_view, 4> parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::size_t slash = path.find('/');
    // Only the fourth part may lack a slash, so "a/b/c" and "a/b/c/d/e" both fail.
    if ((slash == std::string_view::npos) != (i == parts.size() - 1)) return std::nullopt;
    parts[i] = path.substr(0, slash);
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  }
  auto view = viewNamed(parts[0]);
  auto z = readNumber(parts[1]), x = readNumber(parts[2]), y = readNumber(parts[3]);
  if (!view || !z || !x || !y || *z < kMinZoom || *z > kMaxZoom) return std::nullopt;
  // Tiles per side at this zoom, for example 16384 at zoom 14.
  const std::int64_t n = std::int64_t{1} << *z;
  if (*x < 0 || *y < 0 || *x >= n || *y >= n) return std::nullopt;
  return TileAddress{*view, static_cast<int>(*z), *x, *y};
}

double worldPixels(int z) { return kTileSize * std::ldexp(1.0, z); }

double pixelLongitude(int z, double gx) { return gx / worldPixels(z) * 360.0 - 180.0; }

double pixelLatitude(int z, double gy) {
  return std::atan(std::sinh(M_PI * (1.0 - 2.0 * gy / worldPixels(z)))) * 180.0 / M_PI;
}

double pixelGroundSize(int z, double gyCentre) {
  return 2.0 * M_PI * kEarthRadius / worldPixels(z) * std::cos(pixelLatitude(z, gyCentre) * M_PI / 180.0);
}

int marginFor(int z, std::int64_t y, double metres) {
  // The finest ground size the window can hold: the tile edge farther from
  // the equator, one tile further out to be safe.
  const double edge = (y < (std::int64_t{1} << (z - 1))) ? double(y - 1) : double(y + 2);
  const double finest = pixelGroundSize(z, std::clamp(edge, 0.0, std::ldexp(1.0, z)) * kTileSize);
  // The ground size is floored at 1 cm before dividing. The two extra pixels are what the views
  // consume past the radius. For example, 20 m at 1.5 m pixels gives ceil(13.3) + 2 = 16.
  return static_cast<int>(std::ceil(metres / std::max(finest, 0.01))) + 2;
}

int marginFor(int z, std::int64_t y) {
  // Uses the larger radius, scaled for zoom, so one margin serves every view; at zoom 14 that is
  // 20 m times 4, which is 80 m.
  return marginFor(z, y, std::max(tuning::kLocalReliefRadius, tuning::kSkyViewRadius) * tuning::radiusScale(z));
}

PixelWindow tileWindow(int z, std::int64_t x, std::int64_t y, int margin) {
  // Shifts the tile's origin up and left by the margin, so the tile's own pixels start at (margin,
  // margin) in the window.
  return {z, x * kTileSize - margin, y * kTileSize - margin, kTileSize + 2 * margin, kTileSize + 2 * margin};
}

}  // namespace corvane::relief
