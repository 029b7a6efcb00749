// Web Mercator tiles and the ground size of their pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::relief {

inline constexpr int kTileSize = 256;
inline constexpr int kMinZoom = 14;
inline constexpr int kMaxZoom = 17;
inline constexpr double kEarthRadius = 6378137.0;

enum class View { Hillshade, Detail, Slrm, Svf, Combined };

std::optional<View> viewNamed(std::string_view name);
std::string_view viewName(View view);

struct TileAddress {
  View view;
  int z;
  std::int64_t x, y;
};

// "/pro/{view}/{z}/{x}/{y}.webp" with a known view, z 14..17 and x, y on the
// grid of that zoom; anything else is nullopt.
std::optional<TileAddress> parseTilePath(std::string_view path);

// True for every path under "/pro/", well formed or not: these are ours to answer.
bool isReliefPath(std::string_view path);

// A block of pixels in the global pixel grid of zoom z (256-pixel tiles,
// origin at the top left of the world).
struct PixelWindow {
  int z = 0;
  std::int64_t x0 = 0, y0 = 0;
  int width = 0, height = 0;
};

double worldPixels(int z);
// Longitude and latitude of a global pixel position (pixel centres sit at i + 0.5).
double pixelLongitude(int z, double gx);
double pixelLatitude(int z, double gy);
// Ground width of one pixel of global row gy, in metres (Mercator is conformal,
// so east-west and north-south sizes agree within a row).
double pixelGroundSize(int z, double gyCentre);

// The tile and a margin around it, wide enough that every view of the tile
// sees all the ground it needs.
PixelWindow tileWindow(int z, std::int64_t x, std::int64_t y, int margin);
int marginFor(int z, std::int64_t y);
// Pixels enough to reach `metres` of ground from any pixel of tile row y at zoom z.
int marginFor(int z, std::int64_t y, double metres);

}  // namespace corvane::relief
