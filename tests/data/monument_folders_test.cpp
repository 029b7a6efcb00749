/*
 * Checks the monument folder builders. cellsMeeting picks the 0.1° squares a box touches once
 * grown by a pad, and the England and Wales builders write one JSON file per square plus an
 * index.json that lists them. Tests read the folders back through local helpers that turn keys
 * into names, find a record by entry in one cell file, and test a point against a polygon. A
 * record is an array of entry, name and polygons, each polygon a list of closed rings. Inputs come
 * from fixtures, from a Shapefile converted from one fixture, or from small GeoJSON written per
 * case to trigger each refusal.
 */
#include "heritage_test_support.h"
#include "monument_build.h"
#include "monument_cells.h"

#include <gdal.h>
#include <gdal_utils.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <set>

using namespace corvane::data;
using namespace corvane::data::testing;
using nlohmann::json;

namespace {

// Turns cell keys into their file-name form so that a result compares as a set, whatever the
// order.
std::set<std::string> names(const std::vector<CellKey>& cells) {
  std::set<std::string> out;
  for (const CellKey& c : cells) out.insert(cellName(c));
  return out;
}

// Even-odd over all rings of one polygon: inside the outline and outside every hole.
bool inside(const json& polygon, double lon, double lat) {
  bool in = false;
  for (const json& ring : polygon)
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      double xi = ring[i][0], yi = ring[i][1], xj = ring[j][0], yj = ring[j][1];
      // Each crossing east of the point flips in; a point inside a hole also crosses the hole's
      // ring and so ends outside.
      if ((yi > lat) != (yj > lat) && lon < (xj - xi) * (lat - yi) / (yj - yi) + xi) in = !in;
    }
  return in;
}

// Returns a null json when the cell file has no record with that entry; a missing file reads as
// empty text, and parsing that throws.
json recordOf(const std::filesystem::path& dir, const std::string& cell, long long entry) {
  for (const json& record : json::parse(slurp(dir / (cell + ".json"))))
    if (record[0] == entry) return record;
  return json();
}

// Sets only source, output folder and date; every other build option keeps its default.
MonumentBuild england(const std::string& source, const std::filesystem::path& out) {
  MonumentBuild b;
  b.source = source;
  b.out = out;
  b.date = "2026-10-18";
  return b;
}

}  // namespace

TEST(MonumentCells, SquaresGrownByThePad) {
  struct Case {
    const char* what;
    double west, south, east, north;
    std::set<std::string> cells;
  } cases[] = {
      {"inside one cell", -2.47, 50.64, -2.46, 50.66, {"-25_506"}},
      {"within the pad of the west edge", -2.4990, 50.64, -2.4980, 50.65, {"-26_506", "-25_506"}},
      {"beyond the pad", -2.4984, 50.64, -2.4980, 50.65, {"-25_506"}},
      {"across a corner", -2.5006, 50.6996, -2.4994, 50.7004, {"-26_506", "-26_507", "-25_506", "-25_507"}},
      {"east of Greenwich", 0.051, 51.42, 0.052, 51.43, {"0_514"}},
      {"straddling Greenwich", -0.0005, 51.45, 0.0005, 51.46, {"-1_514", "0_514"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(cellsMeeting(c.west, c.south, c.east, c.north)), c.cells) << c.what;
}

// The England folder from a fixture in the layout of the National Heritage List download.
TEST(MonumentFolders, EnglandFromTheListDownload) {
  TempDir tmp;
  FolderSummary s =
      buildEnglandMonuments(england(kHeritageFixtures + "/nhle-scheduled-monuments.geojson", tmp / "monuments"));
  EXPECT_EQ(s.monuments, 5u);

  std::string indexText = slurp(tmp / "monuments/index.json");
  // Prefix test on the pretty-printed index: date, count, cell size, pad and the cell list must
  // come first, in that order.
  EXPECT_EQ(
      indexText.rfind(
          "{\n  \"date\": \"2026-10-18\",\n  \"count\": 5,\n  \"cell\": 0.1,\n  \"pad\": 0.0015,\n  \"cells\": [", 0),
      0u);
  json index = json::parse(indexText);
  EXPECT_EQ(index["licence"], "Open Government Licence v3.0");
  EXPECT_EQ(index["source"], "Historic England, National Heritage List for England: Scheduled Monuments");
  EXPECT_NE(index["attribution"].get<std::string>().find("© Historic England"), std::string::npos);
  std::set<std::string> files;
  // Every file other than index.json must be a listed cell, and every listed cell must have a
  // file.
  for (const auto& f : std::filesystem::directory_iterator(tmp / "monuments"))
    if (f.path().filename() != "index.json") files.insert(f.path().stem().string());
  EXPECT_EQ(std::set<std::string>(index["cells"].begin(), index["cells"].end()), files);

  // The corner monument is in all four cells around 2.5° W 50.7° N, the same record each time.
  json corner = recordOf(tmp / "monuments", "-26_506", 1900002);
  ASSERT_FALSE(corner.is_null());
  for (const char* cell : {"-26_507", "-25_506", "-25_507"})
    EXPECT_EQ(recordOf(tmp / "monuments", cell, 1900002), corner) << cell;
  EXPECT_EQ(corner[1], "Corner enclosure (test outline)");

  // Maiden Castle keeps its hole; the alert demonstration's position is on it, the hole is not.
  json maiden = recordOf(tmp / "monuments", "-25_506", 1900001);
  // A single polygon with two rings, its outline and its hole; every ring closes by repeating its
  // first point.
  ASSERT_EQ(maiden[2].size(), 1u);
  ASSERT_EQ(maiden[2][0].size(), 2u);
  EXPECT_TRUE(inside(maiden[2][0], -2.4675, 50.6942));
  EXPECT_FALSE(inside(maiden[2][0], -2.4607, 50.6940));
  for (const json& ring : maiden[2][0]) EXPECT_EQ(ring.front(), ring.back());

  // Two features of one list entry make one monument with two polygons.
  EXPECT_EQ(recordOf(tmp / "monuments", "-23_509", 1900003)[2].size(), 2u);

  // Every number has at most five decimals and no trailing zero.
  const std::regex number("-?[0-9]+\\.[0-9]*");
  for (const std::string& cell : files) {
    std::string text = slurp(tmp / "monuments" / (cell + ".json"));
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
      std::string n = it->str();
      EXPECT_LE(n.size() - n.find('.') - 1, 5u) << n;
      EXPECT_NE(n.back(), '0') << n;
    }
  }
  // Checked in raw text, where the shortest form of the corner coordinates shows.
  EXPECT_NE(slurp(tmp / "monuments/-26_506.json").find("[-2.5006,50.6996]"), std::string::npos);
}

// The download itself is a Shapefile: the same monuments give the same folder.
TEST(MonumentFolders, ShapefileGivesTheSameFolder) {
  TempDir tmp;
  // Converts the GeoJSON fixture to a Shapefile through GDALVectorTranslate with the -f option;
  // the argument array must end with nullptr.
  GDALAllRegister();
  GDALDatasetH fixture = GDALOpenEx((kHeritageFixtures + "/nhle-scheduled-monuments.geojson").c_str(), GDAL_OF_VECTOR,
                                    nullptr, nullptr, nullptr);
  ASSERT_NE(fixture, nullptr);
  char* args[] = {const_cast<char*>("-f"), const_cast<char*>("ESRI Shapefile"), nullptr};
  GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(args, nullptr);
  std::string shp = (tmp / "Scheduled_Monuments.shp").string();
  GDALDatasetH out = GDALVectorTranslate(shp.c_str(), nullptr, 1, &fixture, options, nullptr);
  GDALVectorTranslateOptionsFree(options);
  ASSERT_NE(out, nullptr);
  GDALClose(out);
  GDALClose(fixture);

  buildEnglandMonuments(england(kHeritageFixtures + "/nhle-scheduled-monuments.geojson", tmp / "a"));
  buildEnglandMonuments(england(shp, tmp / "b"));
  // Byte-for-byte equality of every file, the index included, so either reader must yield the same
  // records in the same order and rounding.
  for (const auto& f : std::filesystem::directory_iterator(tmp / "a"))
    EXPECT_EQ(slurp(f.path()), slurp(tmp / "b" / f.path().filename())) << f.path().filename();
}

TEST(MonumentFolders, CopiesSpreadOverTheRequestedCells) {
  TempDir tmp;
  MonumentBuild b = england(kHeritageFixtures + "/nhle-scheduled-monuments.geojson", tmp / "m");
  // Asks for 300 monuments from the fixture's five, spread over 40 cells. Every cell name must
  // fall within x -66 to 17 and y 497 to 558, that is, 0.1° squares from -6.6° to 1.8° and from
  // 49.7° to 55.9°.
  b.copiesTo = 300;
  b.copyCells = 40;
  FolderSummary s = buildEnglandMonuments(b);
  EXPECT_EQ(s.monuments, 300u);
  EXPECT_EQ(s.cells, 40u);
  json index = json::parse(slurp(tmp / "m/index.json"));
  for (const json& cell : index["cells"]) {
    int x, y;
    ASSERT_EQ(std::sscanf(cell.get<std::string>().c_str(), "%d_%d", &x, &y), 2);
    EXPECT_TRUE(x >= -66 && x <= 17 && y >= 497 && y <= 558) << cell;
  }
}

// The first feature is valid, so each failure is at feature 2. Once the ListEntry has been read,
// the message carries it too. Coordinates are metres under the declared EPSG:27700 crs.
TEST(MonumentFolders, BadInputNamesFileFeatureAndReason) {
  TempDir tmp;
  const std::string head =
      R"({"type":"FeatureCollection","crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::27700"}},"features":[)"
      R"({"type":"Feature","properties":{"ListEntry":1000001,"Name":"Fine"},"geometry":{"type":"Polygon","coordinates":[[[400000,100000],[400100,100000],[400100,100100],[400000,100000]]]}},)";
  const std::string square =
      R"("geometry":{"type":"Polygon","coordinates":[[[400000,100000],[400100,100000],[400100,100100],[400000,100000]]]})";
  struct Case {
    const char* what;
    std::string second;  // the second feature
    std::string message;
  } cases[] = {
      {"no list entry", R"({"type":"Feature","properties":{"Name":"X"},)" + square + "}", "feature 2: no ListEntry"},
      {"list entry not a number", R"({"type":"Feature","properties":{"ListEntry":"12a","Name":"X"},)" + square + "}",
       "feature 2: ListEntry \"12a\""},
      {"no name", R"({"type":"Feature","properties":{"ListEntry":1000002,"Name":" "},)" + square + "}",
       "feature 2 (list entry 1000002): no Name"},
      {"a line",
       R"({"type":"Feature","properties":{"ListEntry":1000002,"Name":"X"},"geometry":{"type":"LineString","coordinates":[[400000,100000],[400100,100000]]}})",
       "feature 2 (list entry 1000002): geometry is a LineString, not a polygon"},
      {"no geometry", R"({"type":"Feature","properties":{"ListEntry":1000002,"Name":"X"},"geometry":null})",
       "feature 2 (list entry 1000002): no geometry"},
  };
  for (const Case& c : cases) {
    std::filesystem::path file = tmp / "bad.geojson";
    spit(file, head + c.second + "]}");
    std::string message = failureOf([&] { buildEnglandMonuments(england(file.string(), tmp / "out")); });
    EXPECT_NE(message.find(file.string() + ": " + c.message), std::string::npos) << c.what << ": " << message;
  }
  // A declared EPSG:3857 crs is refused even with no features, and a source that does not exist is
  // refused as unreadable.
  spit(
      tmp / "mercator.geojson",
      R"({"type":"FeatureCollection","crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::3857"}},"features":[]})");
  EXPECT_NE(failureOf([&] {
              buildEnglandMonuments(england((tmp / "mercator.geojson").string(), tmp / "out"));
            }).find("EPSG:3857 is neither"),
            std::string::npos);
  EXPECT_NE(failureOf([&] {
              buildEnglandMonuments(england((tmp / "absent.zip").string(), tmp / "out"));
            }).find("absent.zip: cannot be read"),
            std::string::npos);
}

// The Wales folder from a fixture in the layout of the Cadw WFS answer.
TEST(MonumentFolders, WalesFromTheCadwService) {
  TempDir tmp;
  MonumentBuild b;
  b.source = kHeritageFixtures + "/cadw-sam-wfs.geojson";
  b.out = tmp / "monuments-wales";
  b.date = "2026-11-07";
  // Entries here are text ids, not numbers. The index also carries a topology repair record with
  // the source's reason, a full-precision list, a source digest and licence fields.
  FolderSummary s = buildWalesMonuments(b);
  EXPECT_EQ(s.monuments, 3u);
  json index = json::parse(slurp(tmp / "monuments-wales/index.json"));
  EXPECT_EQ(index["attribution"].get<std::string>().rfind(
                "Designated Historic Asset GIS Data, The Welsh Historic Environment Service (Cadw), 7 November 2026, "
                "licensed under the Open Government Licence",
                0),
            0u);
  EXPECT_EQ(
      index["topologyRepairs"],
      json::parse(
          R"([{"entry":"cadw:GM002","sourceReason":"Self-intersection[316950.259 178628.785]","bufferedResiduals":1}])"));
  EXPECT_EQ(index["fullPrecisionRecords"], json::parse(R"(["cadw:GM003"])"));
  // A SHA-256 digest written as hex has 64 characters.
  EXPECT_EQ(index["sourceSHA256"].get<std::string>().size(), 64u);
  EXPECT_TRUE(index.contains("disclaimer") && index.contains("geometryMethod") && index.contains("licenceUrl"));

  json hillfort;
  // The test does not fix which cell holds the hillfort, so every listed cell file is searched.
  for (const json& cell : index["cells"])
    for (const json& record : json::parse(slurp(tmp / "monuments-wales" / (cell.get<std::string>() + ".json"))))
      if (record[0] == "cadw:GM001") hillfort = record;
  ASSERT_FALSE(hillfort.is_null());
  EXPECT_EQ(hillfort[1], "Caerau hillfort (test outline)");  // the service pads names with spaces
  // Seven decimals at most, and the corner given at -3.248, 51.47 comes back as written.
  EXPECT_EQ(hillfort[2][0][0][0], json::parse("[-3.248,51.47]"));
}
