// The historic map pack from georeferenced scans: each sheet warped to Web Mercator and cut to
// its map frame, the sheets merged in order (a later sheet wins where it has data), PNG tiles for
// the pack's zooms, and the manifest and tile index (each tile's size and SHA-256) the page checks
// every tile against.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane::data {

struct HistoryTile {
  int z = 0, x = 0, y = 0;
  std::vector<std::uint8_t> png;
  double validPixelFraction = 0;
};

// Lower-case hex SHA-256 of bytes.
std::string sha256Hex(const std::string& bytes);

// The pack description (see README): `manifest` (fields kept in their order; the builder fills
// gdalVersion, minzoom, maxzoom, bounds, tileCount, tileBytes, tileTemplate, tileIndexSha256),
// `entry`, `confidence`, `minzoom`, `maxzoom`, and `sheets` in merge order, each with `file`
// (a GeoTIFF, relative to `baseDir`) and `frame` (the map frame: a ring of [lon, lat] points).
struct HistoryPack {
  nlohmann::ordered_json manifest, entry, confidence;
  std::string indexText;
  std::vector<HistoryTile> tiles;
};
HistoryPack buildHistoryPack(const nlohmann::ordered_json& description, const std::string& baseDir,
                             const std::function<void(const std::string&)>& log);

// The page module publishing CVHistoryData (an empty record when `pack` is null: no pack).
std::string historyDataScript(const HistoryPack* pack, const std::string& from);

// `corvane-data history [--pack FILE --tiles DIR] --page FILE`; returns the exit status.
int runHistoryCommand(const std::string& packPath, const std::string& tilesDir, const std::string& pagePath,
                      const std::function<void(const std::string&)>& log);

}  // namespace corvane::data
