// The historic map pack builder on two small made-up scans: warped, cut to their frames,
// merged with the later sheet winning, tiled, and every tile listed with its size and digest.
#include "history_pack_build.h"

#include <cpl_vsi.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

using corvane::data::buildHistoryPack;
using corvane::data::HistoryPack;
using corvane::data::sha256Hex;
using json = nlohmann::ordered_json;

namespace {

namespace fs = std::filesystem;

// A one-colour GeoTIFF in longitude and latitude, 0.0001 degrees a pixel.
void writeSheet(const fs::path& path, double west, double north, int size, std::array<GByte, 3> colour) {
  // The GTiff driver can be looked up only after registration.
  GDALAllRegister();
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), size, size, 3, GDT_Byte, nullptr);
  // GDAL's geotransform order is origin x, pixel width, row rotation, origin y, column rotation,
  // pixel height. The negative height makes rows run south from the north edge.
  double transform[6] = {west, 0.0001, 0, north, 0, -0.0001};
  GDALSetGeoTransform(ds, transform);
  OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(wgs84, 4326);
  GDALSetSpatialRef(ds, wgs84);
  OSRDestroySpatialReference(wgs84);
  // One size×size buffer is refilled for each band with that band's value. For example, a
  // 200-pixel sheet covers 0.02 degrees each way.
  std::vector<GByte> row(static_cast<size_t>(size) * size);
  for (int b = 0; b < 3; ++b) {
    std::fill(row.begin(), row.end(), colour[b]);
    EXPECT_EQ(
        GDALRasterIO(GDALGetRasterBand(ds, b + 1), GF_Write, 0, 0, size, size, row.data(), size, size, GDT_Byte, 0, 0),
        CE_None);
  }
  // Closing writes the dataset to disk, where the builder later opens it by file name.
  GDALClose(ds);
}

// Four corners listed counter-clockwise from the south-west and left unclosed; a frame needs at
// least three points.
json box(double w, double s, double e, double n) { return json::array({{w, s}, {e, s}, {e, n}, {w, n}}); }

struct Scans {
  fs::path dir;
  json description;
};

// Writes two 200-pixel sheets into a folder named after the test and process id. hancock spans
// -73.340 to -73.320 and berlin -73.330 to -73.310, both from 42.620 down to 42.600. Each frame
// lies inside its own scan, leaving a margin.
Scans scans(const char* name) {
  const fs::path dir =
      fs::temp_directory_path() / (std::string("corvane-history-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  writeSheet(dir / "hancock.tif", -73.340, 42.620, 200, {200, 30, 30});
  writeSheet(dir / "berlin.tif", -73.330, 42.620, 200, {30, 30, 200});
  json d;
  d["minzoom"] = 12;
  d["maxzoom"] = 14;
  // The placeholder fields (zooms, counts, bounds, template, digest) are the ones the builder
  // fills; their order here is what the index test expects to keep.
  d["manifest"] = {{"schemaVersion", 1},
                   {"id", "test-pack"},
                   {"version", "v1"},
                   {"gdalVersion", ""},
                   {"minzoom", 0},
                   {"maxzoom", 0},
                   {"bounds", json::array()},
                   {"attribution", "Test"},
                   {"tileCount", 0},
                   {"tileBytes", 0},
                   {"tileTemplate", ""},
                   {"tileIndexSha256", ""},
                   {"deploymentState", "local-only-not-published"}};
  d["entry"] = {{"id", "test-pack"}, {"name", "Test"}};
  d["confidence"] = {{"schemaVersion", 1}};
  // Hancock first, then Berlin: Berlin wins where both frames hold.
  d["sheets"] = json::array({{{"file", "hancock.tif"}, {"frame", box(-73.338, 42.602, -73.326, 42.618)}},
                             {{"file", "berlin.tif"}, {"frame", box(-73.329, 42.602, -73.312, 42.618)}}});
  return {dir, d};
}

// The RGBA pixel of the highest-zoom tile under a point.
std::array<int, 4> pixelAt(const HistoryPack& pack, int z, double lon, double lat) {
  // Web Mercator tile arithmetic: the integer parts of fx and fy pick the tile and their fractions
  // times 256 give the pixel. For example, at z 14, lon -73.335 gives fx ≈ 4854.44, so tile x is
  // 4854 and pixel column 113.
  const double n = std::ldexp(1.0, z);
  const double fx = (lon + 180) / 360 * n;
  const double rad = lat * M_PI / 180;
  const double fy = (1 - std::log(std::tan(rad) + 1 / std::cos(rad)) / M_PI) / 2 * n;
  const int x = static_cast<int>(fx), y = static_cast<int>(fy);
  for (const auto& tile : pack.tiles) {
    if (tile.z != z || tile.x != x || tile.y != y) continue;
    const std::string name = "/vsimem/history-test.png";
    // Wraps the tile's bytes as an in-memory file without copying or taking ownership (FALSE), so
    // the tile must outlive the read and the name is unlinked afterwards.
    VSIFCloseL(VSIFileFromMemBuffer(name.c_str(), const_cast<GByte*>(tile.png.data()), tile.png.size(), FALSE));
    GDALDatasetH png = GDALOpen(name.c_str(), GA_ReadOnly);
    std::array<GByte, 4> px{};
    const int px0 = static_cast<int>((fx - x) * 256), py0 = static_cast<int>((fy - y) * 256);
    // Reads one pixel of all four bands interleaved into px: pixel spacing 4, line spacing 4, band
    // spacing 1.
    EXPECT_EQ(GDALDatasetRasterIO(png, GF_Read, px0, py0, 1, 1, px.data(), 1, 1, GDT_Byte, 4, nullptr, 4, 4, 1),
              CE_None);
    GDALClose(png);
    VSIUnlink(name.c_str());
    return {px[0], px[1], px[2], px[3]};
  }
  return {-1, -1, -1, -1};  // no tile there
}

}  // namespace

TEST(HistoryPack, SheetsAreCutToTheirFramesAndTheLaterWinsTheOverlap) {
  const Scans s = scans("merge");
  const HistoryPack pack = buildHistoryPack(s.description, s.dir.string(), [](const std::string&) {});
  // The first point is in red-only ground west of -73.329, the second in blue-only ground east of
  // -73.326, and the third at -73.3275, inside both frames.
  const auto red = pixelAt(pack, 14, -73.335, 42.61), blue = pixelAt(pack, 14, -73.315, 42.61);
  const auto overlap = pixelAt(pack, 14, -73.3275, 42.61);
  EXPECT_EQ(red, (std::array<int, 4>{200, 30, 30, 255}));
  EXPECT_EQ(blue, (std::array<int, 4>{30, 30, 200, 255}));
  EXPECT_EQ(overlap, (std::array<int, 4>{30, 30, 200, 255})) << "Berlin wins where both frames hold";
  // Scanned, but outside the frames (the sheets' margins): transparent.
  EXPECT_EQ(pixelAt(pack, 14, -73.3392, 42.61)[3], 0);
  // 42.6195 lies inside both scans, which reach 42.620, but north of the frames' 42.618 edge; the
  // point above lies likewise between the scan's -73.340 and the frame's -73.338.
  EXPECT_EQ(pixelAt(pack, 14, -73.3200, 42.6195)[3], 0);
  // Each zoom from minzoom 12 to maxzoom 14 must yield at least one tile.
  for (int z = 12; z <= 14; ++z) {
    EXPECT_TRUE(std::any_of(pack.tiles.begin(), pack.tiles.end(), [&](const auto& t) { return t.z == z; }))
        << "zoom " << z;
  }
  fs::remove_all(s.dir);
}

TEST(HistoryPack, IndexListsEveryTileWithItsSizeAndDigestAndTheManifestItsDigest) {
  const Scans s = scans("index");
  const HistoryPack pack = buildHistoryPack(s.description, s.dir.string(), [](const std::string&) {});
  const json index = json::parse(pack.indexText);
  // The index is an object keyed by z/x/y.png. Equal sizes plus every tile's key being present
  // make the match one-to-one.
  ASSERT_EQ(index.size(), pack.tiles.size());
  for (const auto& tile : pack.tiles) {
    const std::string key =
        std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" + std::to_string(tile.y) + ".png";
    ASSERT_TRUE(index.contains(key)) << key;
    EXPECT_EQ(index[key]["bytes"], tile.png.size());
    EXPECT_EQ(index[key]["sha256"], sha256Hex(std::string(tile.png.begin(), tile.png.end())));
    EXPECT_EQ(index[key]["bounds"].size(), 4u);
    EXPECT_GT(index[key]["validPixelFraction"].get<double>(), 0);
    // Bytes 1 to 3 of a PNG signature spell PNG.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tile.png.data()) + 1, 3), "PNG");
  }
  const json& m = pack.manifest;
  EXPECT_EQ(m["tileIndexSha256"], sha256Hex(pack.indexText));
  EXPECT_EQ(m["tileCount"], pack.tiles.size());
  EXPECT_EQ(m["tileTemplate"], "/layers/test-pack/v1/{z}/{x}/{y}.png");
  // The manifest bounds are the union of the two frames, not of the larger scans.
  EXPECT_EQ(m["bounds"], json::parse("[-73.338,42.602,-73.312,42.618]"));
  EXPECT_EQ(m["minzoom"], 12);
  // The description's field order stands: the filled fields keep their places.
  std::vector<std::string> keys;
  for (const auto& [k, v] : m.items()) keys.push_back(k);
  EXPECT_EQ(keys.front(), "schemaVersion");
  EXPECT_EQ(keys.back(), "deploymentState");
  // The same scans make the same bytes.
  EXPECT_EQ(buildHistoryPack(s.description, s.dir.string(), [](const std::string&) {}).indexText, pack.indexText);
  fs::remove_all(s.dir);
}

// Each case changes one field in a copy of the description and expects a throw whose message holds
// the given words; a build that succeeds is reported as a failure.
TEST(HistoryPack, BadDescriptionsAreRefusedWithTheReason) {
  const Scans s = scans("bad");
  const auto refused = [&](json d, const std::string& words) {
    try {
      buildHistoryPack(d, s.dir.string(), [](const std::string&) {});
      ADD_FAILURE() << "accepted; wanted: " << words;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
  };
  json missing = s.description;
  missing["sheets"][0]["file"] = "nowhere.tif";
  refused(missing, "cannot open");
  json frame = s.description;
  // Only two points, one short of a frame.
  frame["sheets"][1]["frame"] = json::array({{-73.3, 42.6}, {-73.2, 42.6}});
  refused(frame, "at least three points");
  json zooms = s.description;
  // minzoom 15 lies above maxzoom 14.
  zooms["minzoom"] = 15;
  refused(zooms, "zooms");
  json outside = s.description;
  // The only frame lies far from every scan, so no pixel falls inside it.
  outside["sheets"] = json::array({{{"file", "hancock.tif"}, {"frame", box(10, 10, 10.01, 10.01)}}});
  refused(outside, "no sheet has pixels");
  fs::remove_all(s.dir);
}
