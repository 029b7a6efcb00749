#include "history_pack_build.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace corvane::data {
namespace {

using json = nlohmann::ordered_json;
constexpr double kR = 20037508.342789244;  // half the Web Mercator world, metres
constexpr int kTile = 256;

struct DatasetCloser {
  void operator()(void* ds) const {
    if (ds) GDALClose(ds);
  }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

// GDAL utility options from a list of words.
class Words {
 public:
  explicit Words(const std::vector<std::string>& words) {
    for (const auto& w : words) list_ = CSLAddString(list_, w.c_str());
  }
  ~Words() { CSLDestroy(list_); }
  char** get() const { return list_; }

 private:
  char** list_ = nullptr;
};

double mercX(double lon) { return lon * kR / 180.0; }
double mercY(double lat) { return std::log(std::tan((90.0 + lat) * M_PI / 360.0)) * kR / M_PI; }
double tileLon(int x, int z) { return x / std::ldexp(1.0, z) * 360.0 - 180.0; }
double tileLat(int y, int z) { return std::atan(std::sinh(M_PI * (1 - 2.0 * y / std::ldexp(1.0, z)))) * 180.0 / M_PI; }

struct Frame {
  std::vector<std::pair<double, double>> ring;
  double west = 180, south = 90, east = -180, north = -90;
};

Frame readFrame(const json& sheet, const std::string& name) {
  Frame f;
  const json& points = sheet.at("frame");
  if (!points.is_array() || points.size() < 3) throw std::runtime_error(name + ": frame needs at least three points");
  for (const auto& p : points) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      throw std::runtime_error(name + ": frame points are [lon, lat]");
    const double lon = p[0], lat = p[1];
    if (!(lon >= -180 && lon <= 180 && lat >= -85 && lat <= 85))
      throw std::runtime_error(name + ": frame point out of range");
    f.ring.emplace_back(lon, lat);
    f.west = std::min(f.west, lon), f.east = std::max(f.east, lon);
    f.south = std::min(f.south, lat), f.north = std::max(f.north, lat);
  }
  if (f.ring.front() != f.ring.back()) f.ring.push_back(f.ring.front());
  return f;
}

std::string frameGeoJson(const Frame& f) {
  json ring = json::array();
  for (const auto& [lon, lat] : f.ring) ring.push_back({lon, lat});
  json fc = {{"type", "FeatureCollection"},
             {"features", json::array({{{"type", "Feature"},
                                        {"properties", json::object()},
                                        {"geometry", {{"type", "Polygon"}, {"coordinates", json::array({ring})}}}}})}};
  return fc.dump();
}

// The sheet as three colour bands (a palette expanded, grey repeated), keeping an alpha band.
Dataset openAsRgb(const std::string& path) {
  Dataset src(GDALOpen(path.c_str(), GA_ReadOnly));
  if (!src) throw std::runtime_error("cannot open " + path);
  GDALRasterBandH first = GDALGetRasterBand(src.get(), 1);
  const int bands = GDALGetRasterCount(src.get());
  if (!first || !GDALGetSpatialRef(src.get())) throw std::runtime_error(path + " is not a georeferenced raster");
  std::vector<std::string> words = {"-of", "VRT"};
  if (GDALGetRasterColorTable(first)) words.insert(words.end(), {"-expand", "rgba"});
  else if (bands < 3) words.insert(words.end(), {"-b", "1", "-b", "1", "-b", "1"});
  else return src;
  Words options(words);
  GDALTranslateOptions* o = GDALTranslateOptionsNew(options.get(), nullptr);
  Dataset out(GDALTranslate("", src.get(), o, nullptr));
  GDALTranslateOptionsFree(o);
  if (!out) throw std::runtime_error("cannot read the colours of " + path);
  return out;
}

std::vector<std::uint8_t> encodePng(const std::vector<std::uint8_t>& rgba) {
  GDALDriverH mem = GDALGetDriverByName("MEM");
  Dataset tile(GDALCreate(mem, "", kTile, kTile, 4, GDT_Byte, nullptr));
  if (GDALDatasetRasterIO(tile.get(), GF_Write, 0, 0, kTile, kTile, const_cast<std::uint8_t*>(rgba.data()), kTile,
                          kTile, GDT_Byte, 4, nullptr, 4, kTile * 4, 1) != CE_None)
    throw std::runtime_error("cannot fill a tile");
  const std::string name = "/vsimem/corvane-history-tile.png";
  Words options({"ZLEVEL=9"});
  Dataset png(
      GDALCreateCopy(GDALGetDriverByName("PNG"), name.c_str(), tile.get(), FALSE, options.get(), nullptr, nullptr));
  if (!png) throw std::runtime_error("cannot write a PNG tile");
  png.reset();
  vsi_l_offset size = 0;
  GByte* data = VSIGetMemFileBuffer(name.c_str(), &size, FALSE);
  std::vector<std::uint8_t> bytes(data, data + size);
  VSIUnlink(name.c_str());
  return bytes;
}

int intField(const json& d, const char* key) {
  if (!d.contains(key) || !d.at(key).is_number_integer())
    throw std::runtime_error(std::string("pack: ") + key + " must be a whole number");
  return d.at(key).get<int>();
}

}  // namespace

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : digest) out += hex[c >> 4], out += hex[c & 15];
  return out;
}

HistoryPack buildHistoryPack(const json& description, const std::string& baseDir,
                             const std::function<void(const std::string&)>& log) {
  GDALAllRegister();
  CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
  const int minzoom = intField(description, "minzoom"), maxzoom = intField(description, "maxzoom");
  if (minzoom < 0 || maxzoom > 22 || minzoom > maxzoom || maxzoom - minzoom > 8)
    throw std::runtime_error("pack: zooms must satisfy 0 <= minzoom <= maxzoom <= 22, at most 8 apart");
  const json& sheets = description.at("sheets");
  if (!sheets.is_array() || sheets.empty()) throw std::runtime_error("pack: sheets must list at least one sheet");

  std::vector<Frame> frames;
  double west = 180, south = 90, east = -180, north = -90;
  for (const auto& sheet : sheets) {
    frames.push_back(readFrame(sheet, sheet.at("file").get<std::string>()));
    west = std::min(west, frames.back().west), east = std::max(east, frames.back().east);
    south = std::min(south, frames.back().south), north = std::max(north, frames.back().north);
  }

  // The merged sheets on the grid of the highest zoom's tiles around every frame.
  const double tileMetres = 2 * kR / std::ldexp(1.0, maxzoom);
  const int x0 = static_cast<int>(std::floor((mercX(west) + kR) / tileMetres));
  const int x1 = static_cast<int>(std::floor((mercX(east) + kR) / tileMetres));
  const int y0 = static_cast<int>(std::floor((kR - mercY(north)) / tileMetres));
  const int y1 = static_cast<int>(std::floor((kR - mercY(south)) / tileMetres));
  const int width = (x1 - x0 + 1) * kTile, height = (y1 - y0 + 1) * kTile;
  if (static_cast<double>(width) * height > 4.0e9)
    throw std::runtime_error("pack: the sheets are too large for one merge");
  Dataset mosaic(GDALCreate(GDALGetDriverByName("MEM"), "", width, height, 4, GDT_Byte, nullptr));
  const double pixel = tileMetres / kTile;
  double transform[6] = {x0 * tileMetres - kR, pixel, 0, kR - y0 * tileMetres, 0, -pixel};
  GDALSetGeoTransform(mosaic.get(), transform);
  OGRSpatialReferenceH mercator = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(mercator, 3857);
  GDALSetSpatialRef(mosaic.get(), mercator);
  OSRDestroySpatialReference(mercator);
  GDALSetRasterColorInterpretation(GDALGetRasterBand(mosaic.get(), 4), GCI_AlphaBand);

  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string file = sheets[i].at("file").get<std::string>();
    const std::string path = (std::filesystem::path(baseDir) / file).string();
    Dataset sheet = openAsRgb(path);
    const std::string cutline = "/vsimem/corvane-history-frame.geojson";
    const std::string text = frameGeoJson(frames[i]);
    VSIFCloseL(VSIFileFromMemBuffer(cutline.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(text.data())),
                                    text.size(), FALSE));
    Words options({"-r", "bilinear", "-cutline", cutline, "-wo", "CUTLINE_ALL_TOUCHED=TRUE"});
    GDALWarpAppOptions* o = GDALWarpAppOptionsNew(options.get(), nullptr);
    GDALDatasetH source = sheet.get();
    int failed = 0;
    GDALDatasetH done = GDALWarp(nullptr, mosaic.get(), 1, &source, o, &failed);
    GDALWarpAppOptionsFree(o);
    VSIUnlink(cutline.c_str());
    if (!done || failed) throw std::runtime_error("cannot warp " + file + ": " + CPLGetLastErrorMsg());
    log("warped " + file);
  }

  // Tiles, highest zoom first; a tile with no pixel of a sheet is not made.
  HistoryPack pack;
  json index = json::object();
  long long tileBytes = 0;
  for (int z = minzoom; z <= maxzoom; ++z) {
    const int f = 1 << (maxzoom - z);
    const int step = kTile / f;  // this zoom's pixels per highest-zoom tile
    for (int x = x0 / f; x <= x1 / f; ++x) {
      for (int y = y0 / f; y <= y1 / f; ++y) {
        // The highest-zoom tiles under this one that the mosaic holds.
        const int cx0 = std::max(x * f, x0), cx1 = std::min(x * f + f - 1, x1);
        const int cy0 = std::max(y * f, y0), cy1 = std::min(y * f + f - 1, y1);
        std::vector<std::uint8_t> rgba(kTile * kTile * 4, 0);
        GDALRasterIOExtraArg extra;
        INIT_RASTERIO_EXTRA_ARG(extra);
        extra.eResampleAlg = f > 1 ? GRIORA_Average : GRIORA_NearestNeighbour;
        const int offX = (cx0 - x * f) * step, offY = (cy0 - y * f) * step;
        const int bufW = (cx1 - cx0 + 1) * step, bufH = (cy1 - cy0 + 1) * step;
        if (GDALDatasetRasterIOEx(mosaic.get(), GF_Read, (cx0 - x0) * kTile, (cy0 - y0) * kTile,
                                  (cx1 - cx0 + 1) * kTile, (cy1 - cy0 + 1) * kTile,
                                  rgba.data() + (offY * kTile + offX) * 4, bufW, bufH, GDT_Byte, 4, nullptr, 4,
                                  kTile * 4, 1, &extra) != CE_None)
          throw std::runtime_error("cannot read the merged sheets");
        long valid = 0;
        for (size_t p = 3; p < rgba.size(); p += 4) valid += rgba[p] != 0;
        if (!valid) continue;
        HistoryTile tile{z, x, y, encodePng(rgba), static_cast<double>(valid) / (kTile * kTile)};
        const std::string bytes(tile.png.begin(), tile.png.end());
        index[std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png"] = {
            {"bytes", tile.png.size()},
            {"sha256", sha256Hex(bytes)},
            {"bounds", {tileLon(x, z), tileLat(y + 1, z), tileLon(x + 1, z), tileLat(y, z)}},
            {"validPixelFraction", std::round(tile.validPixelFraction * 1e6) / 1e6}};
        tileBytes += static_cast<long long>(tile.png.size());
        pack.tiles.push_back(std::move(tile));
      }
    }
    log("zoom " + std::to_string(z) + ": " +
        std::to_string(
            std::count_if(pack.tiles.begin(), pack.tiles.end(), [&](const HistoryTile& t) { return t.z == z; })) +
        " tiles");
  }
  if (pack.tiles.empty()) throw std::runtime_error("no sheet has pixels inside its frame");

  pack.indexText = index.dump();
  pack.manifest = description.at("manifest");
  json& m = pack.manifest;
  const std::string id = m.at("id").get<std::string>(), version = m.at("version").get<std::string>();
  m["gdalVersion"] = GDALVersionInfo("RELEASE_NAME");
  m["minzoom"] = minzoom;
  m["maxzoom"] = maxzoom;
  m["bounds"] = {west, south, east, north};
  m["tileCount"] = pack.tiles.size();
  m["tileBytes"] = tileBytes;
  m["tileTemplate"] = "/layers/" + id + "/" + version + "/{z}/{x}/{y}.png";
  m["tileIndexSha256"] = sha256Hex(pack.indexText);
  pack.entry = description.at("entry");
  pack.entry["bounds"] = m["bounds"];
  pack.confidence = description.at("confidence");
  return pack;
}

std::string historyDataScript(const HistoryPack* pack, const std::string& from) {
  std::ostringstream js;
  js << "// Generated by corvane-data history from " << from << ". Do not edit.\n"
     << "// The historic map pack's data record, CVHistoryData: manifest, entry, confidence and the tile\n"
     << "// index as the exact text its digest was taken of.\n"
     << "(function () {\n  'use strict';\n\n";
  if (!pack) js << "  window.CVUtil.module('CVHistoryData');\n";
  if (pack) {
    js << "  const { record } = window.CVUtil.module('CVHistoryData');\n  Object.assign(record, {\n"
       << "    manifest: " << pack->manifest.dump() << ",\n"
       << "    entry: " << pack->entry.dump() << ",\n"
       << "    confidence: " << pack->confidence.dump() << ",\n"
       << "    indexText: " << json(pack->indexText).dump() << ",\n  });\n";
  }
  js << "})();\n";
  return js.str();
}

int runHistoryCommand(const std::string& packPath, const std::string& tilesDir, const std::string& pagePath,
                      const std::function<void(const std::string&)>& log) {
  static const char* kUsage = "usage: corvane-data history [--pack PACK.json --tiles DIR] --page FILE\n";
  if (pagePath.empty() || packPath.empty() != tilesDir.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    if (packPath.empty()) {
      std::ofstream(pagePath, std::ios::trunc) << historyDataScript(nullptr, "no scans (no pack is offered)");
      return 0;
    }
    std::ifstream in(packPath);
    if (!in) throw std::runtime_error("cannot read " + packPath);
    json description;
    try {
      description = json::parse(in);
    } catch (const json::parse_error& e) {
      throw std::runtime_error(packPath + " is not valid JSON: " + e.what());
    }
    const HistoryPack pack = buildHistoryPack(description, std::filesystem::path(packPath).parent_path().string(), log);
    namespace fs = std::filesystem;
    fs::remove_all(tilesDir);
    for (const auto& tile : pack.tiles) {
      const fs::path dir = fs::path(tilesDir) / std::to_string(tile.z) / std::to_string(tile.x);
      fs::create_directories(dir);
      std::ofstream(dir / (std::to_string(tile.y) + ".png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(tile.png.data()), static_cast<std::streamsize>(tile.png.size()));
    }
    std::ofstream(fs::path(tilesDir) / "manifest.json", std::ios::trunc) << pack.manifest.dump(2) << "\n";
    std::ofstream(fs::path(tilesDir) / "index.json", std::ios::binary | std::ios::trunc) << pack.indexText;
    std::ofstream page(pagePath, std::ios::trunc);
    page << historyDataScript(&pack, "the pack " + fs::path(packPath).filename().string());
    if (!page) throw std::runtime_error("cannot write " + pagePath);
    log(std::to_string(pack.tiles.size()) + " tiles, " + pack.manifest["tileBytes"].dump() + " bytes");
  } catch (const std::exception& e) {
    std::cerr << "corvane-data: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace corvane::data
