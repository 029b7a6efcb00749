/*
 * Runs four heritage builders end to end: each test writes or picks a source file, runs a builder
 * into a TempDir, then reads the output back with slurp. It checks that output as parsed JSON and,
 * where layout matters, as raw text. Hillfort, Roman road, Swiss year and density builds are
 * checked for good output (licence, attribution, properties, rounding) and for refusals. For
 * refusals, failureOf captures the thrown message and the test looks in it for the source path and
 * the line, feature or reason. The two helpers fix the snapshot stamp, so every build here writes
 * the same date.
 */
#include "density_build.h"
#include "heritage_test_support.h"
#include "hillforts_build.h"
#include "roman_roads_build.h"
#include "swiss_years_build.h"

#include <nlohmann/json.hpp>

using namespace corvane::data;
using namespace corvane::data::testing;
using nlohmann::json;

namespace {

// Runs the hillfort builder on one source with a fixed snapshot and attribution URL, writes
// hillforts.geojson inside the temporary folder and returns it parsed; the four values fill the
// builder's argument struct by position.
json buildHillfortsFrom(const TempDir& tmp, const std::string& source) {
  buildHillforts({source, tmp / "hillforts.geojson", "2026-11-07", "https://example.org/atlas"});
  return json::parse(slurp(tmp / "hillforts.geojson"));
}

// Fills a DensityBuild field by field with the fixed snapshot; any member not set here keeps its
// default.
DensityBuild density(DensityKind kind, const std::string& source, const std::filesystem::path& out) {
  DensityBuild b;
  b.kind = kind;
  b.source = source;
  b.out = out;
  b.snapshot = "2026-11-07";
  return b;
}

}  // namespace

// Our copy of the atlas has no interpretation status: it stays unknown, and the file says so.
TEST(Hillforts, PointListWithoutStatus) {
  // The interpretation column is empty on both rows, and the names hold commas, so the reader must
  // honour quoted fields for the columns after them to line up.
  TempDir tmp;
  spit(tmp / "list.csv",
       "atlas_number,record_id,name,longitude,latitude,interpretation,county\n"
       "1,EN0001,\"Aconbury Camp, Herefordshire (Aconbury Beacon)\",-2.72454821018933,51.9936282551893,,Herefordshire\n"
       "2,EN0002,\"Bach Camp, Herefordshire\",-2.66480000000001,52.2380821031319,,Herefordshire\n");
  json doc = buildHillfortsFrom(tmp, (tmp / "list.csv").string());
  // The licence is compared exactly, but the attribution and adaptation texts only by substring,
  // so other wording may change without breaking the test.
  EXPECT_EQ(doc["licence"], "CC BY-SA 4.0");
  EXPECT_NE(doc["attribution"].get<std::string>().find("Atlas of Hillforts of Britain and Ireland"), std::string::npos);
  EXPECT_NE(doc["adaptation"].get<std::string>().find("lacks the interpretation status"), std::string::npos);
  ASSERT_EQ(doc["features"].size(), 2u);
  // The whole properties object is compared, so any extra key (for example the county column)
  // would fail. With no status, possible is null rather than false and interpretation is an empty
  // string.
  const json expected = json::parse(R"j({"name":"Aconbury Camp, Herefordshire (Aconbury Beacon)",
        "possible":null,"interpretation":"","url":"https://hillforts.arch.ox.ac.uk/records/EN0001.html"})j");
  EXPECT_EQ(doc["features"][0]["properties"], expected);
  // Checked on the raw text because parsing would hide the form: -2.66480000000001 and
  // 52.2380821031319 must be written as -2.6648 and 52.23808, five decimals at most with trailing
  // zeros dropped.
  EXPECT_NE(slurp(tmp / "hillforts.geojson").find("\"coordinates\":[-2.6648,52.23808]"),
            std::string::npos);  // shortest form
}

// The fixture's four rows are expected in order. Confirmed gives possible false, Unconfirmed and
// Irreconciled issues give true, and an empty status gives null. Only the fourth row lacks a
// status, which is why the adaptation note counts exactly one hillfort.
TEST(Hillforts, FullExportCarriesTheStatus) {
  TempDir tmp;
  json doc = buildHillfortsFrom(tmp, kHeritageFixtures + "/atlas-full-export.csv");
  struct Case {
    const char* url;
    json possible;
    const char* interpretation;
  } cases[] = {
      {"https://hillforts.arch.ox.ac.uk/records/EN0001.html", false, "Confirmed"},
      {"https://hillforts.arch.ox.ac.uk/records/WA0071.html", true, "Unconfirmed"},
      {"https://hillforts.arch.ox.ac.uk/records/NI0662.html", true, "Irreconciled issues"},
      {"https://hillforts.arch.ox.ac.uk/records/EN4157.html", nullptr, ""},
  };
  ASSERT_EQ(doc["features"].size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const json& p = doc["features"][i]["properties"];
    EXPECT_EQ(p["url"], cases[i].url);
    EXPECT_EQ(p["possible"], cases[i].possible) << cases[i].url;
    EXPECT_EQ(p["interpretation"], cases[i].interpretation) << cases[i].url;
  }
  // The third name keeps both its inner quotation marks and its comma.
  EXPECT_EQ(doc["features"][2]["properties"]["name"], "Unnamed, \"The Rath\", Armagh");
  EXPECT_NE(doc["adaptation"].get<std::string>().find("status of 1 hillfort:"), std::string::npos);
}

TEST(Hillforts, BadRowsNameTheLine) {
  TempDir tmp;
  const std::string header =
      "atlas_number,record_id,name,longitude,latitude,interpretation,county\n1,EN0001,\"A, B\",-2.7,51.9,,B\n";
  // One refusal per case: a non-numeric coordinate, an unknown interpretation, a record id with an
  // unknown prefix, a repeated id, a position outside the region, and an opening quote that is
  // never closed.
  struct Case {
    std::string row, message;
  } cases[] = {
      {"2,EN0002,\"C, D\",west,51.9,,D\n", "line 3: longitude \"west\" is not a number"},
      {"2,EN0002,\"C, D\",-2.7,51.9,Probable,D\n", "line 3: interpretation \"Probable\""},
      {"2,XX0002,\"C, D\",-2.7,51.9,,D\n", "line 3: record id \"XX0002\""},
      {"2,EN0001,\"C, D\",-2.7,51.9,,D\n", "line 3: record id EN0001 appears twice"},
      {"2,EN0002,\"C, D\",12.5,51.9,,D\n", "line 3: position 12.5, 51.9 lies outside Britain and Ireland"},
      {"2,EN0002,\"C, D,-2.7,51.9,,D\n", "line 3: a quoted field is not closed"},
  };
  for (const Case& c : cases) {
    spit(tmp / "bad.csv", header + c.row);
    std::string message = failureOf([&] {
      buildHillforts({(tmp / "bad.csv").string(), tmp / "out.geojson", "2026-11-07", "x"});
    });
    // Looking for the path and the reason joined by ": " checks that the builder prefixes each
    // message with the file it was reading.
    EXPECT_NE(message.find((tmp / "bad.csv").string() + ": " + c.message), std::string::npos) << message;
  }
}

// Clipped to Great Britain's land (not Northern Ireland) on a land grid grown by one cell along the
// shore, simplified, rounded, renamed; what the clipping cut on land is measured.
TEST(RomanRoads, ClippedSimplifiedAndRounded) {
  // read counts source features and dropped those removed whole. Of the four read, two are kept:
  // the road across the bay, split in two, and a road wholly on land.
  TempDir tmp;
  RomanRoadSummary s = buildRomanRoads({kHeritageFixtures + "/itinere-roads.geojson",
                                        kHeritageFixtures + "/gb-land.asc", tmp / "roads.geojson", "2026-11-07"});
  EXPECT_EQ(s.read, 4u);
  EXPECT_EQ(s.dropped, 2u);  // at sea, and in Ulster
  std::string text = slurp(tmp / "roads.geojson");
  json doc = json::parse(text);
  // rfind at position 0 is a prefix test: the writer must put type, snapshot and source first,
  // each on its own line, before any other key.
  EXPECT_EQ(text.rfind("{\"type\":\"FeatureCollection\",\n\"snapshot\":\"2026-11-07\",\n\"source\":", 0), 0u);
  for (const char* key : {"licence", "attribution", "adaptation", "boundaries"}) EXPECT_TRUE(doc.contains(key)) << key;
  EXPECT_EQ(doc["licence"], "CC BY 4.0");
  EXPECT_NE(doc["adaptation"].get<std::string>().find("nothing north of about 56° N"), std::string::npos);

  ASSERT_EQ(doc["features"].size(), 2u);
  // The road across the bay loses the water between -2.2 and -1.8, less a cell of 0.1° at each shore.
  const json& bay = doc["features"][0]["geometry"];
  ASSERT_EQ(bay["type"], "MultiLineString");
  ASSERT_EQ(bay["coordinates"].size(), 2u);
  // Ends away from the water keep their exact source positions; only the cut ends near each shore
  // are checked with a tolerance, 0.011, which absorbs the cell edge and rounding.
  EXPECT_EQ(bay["coordinates"][0][0], json::parse("[-2.9,51.5]"));
  EXPECT_NEAR(bay["coordinates"][0][1][0].get<double>(), -2.1, 0.011);
  EXPECT_NEAR(bay["coordinates"][1][0][0].get<double>(), -1.9, 0.011);
  EXPECT_EQ(bay["coordinates"][1][1], json::parse("[-1.1,51.5]"));
  // Nothing on land was cut: the two roads on land keep all of it.
  EXPECT_GT(s.sourceOnLand, 100000.0);
  // Length on land before and after clipping must agree within 1 of the builder's unit, so
  // clipping removed only water.
  EXPECT_NEAR(s.keptOnLand, s.sourceOnLand, 1.0);
  // A kink of 0.00005° goes; six-decimal ends are written to five in shortest form.
  EXPECT_EQ(doc["features"][1]["geometry"],
            json::parse(R"({"type":"LineString","coordinates":[[-2.9,50.5],[-2.1,50.5]]})"));
  // Plain json keeps its keys sorted, so only ordered_json can show the order in which the builder
  // wrote the properties.
  const nlohmann::ordered_json p = nlohmann::ordered_json::parse(text)["features"][0]["properties"];
  std::vector<std::string> names;
  for (const auto& [key, value] : p.items()) names.push_back(key);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Route_Type", "Type", "Lower_Date", "Low_Date_E", "Upper_Date",
                                             "Up_Date_E", "Descriptio", "Citation", "Bibliograp", "Cons_per_e",
                                             "Itinerary", "Segment_s", "Avg_Slope", "passabilit", "Shape_Leng",
                                             "InLine_FID", "MaxSimpTol", "MinSimpTol"}));
  EXPECT_EQ(p["Name"], "Across the bay");
  // Route_Type must come out as an integer, not as a string, in both features.
  EXPECT_EQ(p["Route_Type"], 2);
  EXPECT_EQ(p["Segment_s"], "Conjectured");
  EXPECT_EQ(doc["features"][1]["properties"]["Route_Type"], 1);
}

// A Point feature is refused; the message names its 1-based position in the collection and its
// name property.
TEST(RomanRoads, BadFeatureNamesItself) {
  TempDir tmp;
  spit(
      tmp / "bad.geojson",
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"Stane Street","type":"Main Road"},)"
      R"("geometry":{"type":"Point","coordinates":[-0.5,51]}}]})");
  std::string message = failureOf([&] {
    buildRomanRoads(
        {(tmp / "bad.geojson").string(), kHeritageFixtures + "/gb-land.asc", tmp / "out.geojson", "2026-11-07"});
  });
  EXPECT_NE(message.find("bad.geojson: feature 1 (Stane Street): geometry \"Point\" is not a line"), std::string::npos)
      << message;
}

// An empty source path makes the builder use its own year list: 80 Siegfried years, from 1949 down
// to 1870. A capabilities file instead yields only the years it lists, here in the same
// newest-first order.
TEST(SwissYears, KnownYearsOrCapabilities) {
  TempDir tmp;
  buildSwissYears({"", tmp / "a.json", "2026-11-07"});
  json known = json::parse(slurp(tmp / "a.json"));
  const json& siegfried = known["layers"]["ch.swisstopo.hiks-siegfried"];
  ASSERT_EQ(siegfried.size(), 80u);
  EXPECT_EQ(siegfried.front(), "1949");
  EXPECT_EQ(siegfried.back(), "1870");
  EXPECT_EQ(known["layers"]["ch.swisstopo.hiks-dufour"], json::parse(R"(["current"])"));
  EXPECT_EQ(known["licence"], "swisstopo OGD");
  EXPECT_EQ(known["attribution"], "©swisstopo");

  buildSwissYears({kHeritageFixtures + "/wmts-capabilities.xml", tmp / "b.json", "2026-11-07"});
  json read = json::parse(slurp(tmp / "b.json"));
  EXPECT_EQ(
      read["layers"],
      json::parse(R"({"ch.swisstopo.hiks-siegfried":["1949","1926","1870"],"ch.swisstopo.hiks-dufour":["current"]})"));

  // Two refusals: a capabilities document whose Siegfried layer lacks 1949, and a truncated XML
  // document; each has its own message.
  spit(
      tmp / "no1949.xml",
      R"(<Capabilities xmlns:ows="x"><Contents><Layer><ows:Identifier>ch.swisstopo.hiks-siegfried</ows:Identifier>)"
      R"(<Dimension><ows:Identifier>Time</ows:Identifier><Value>1900</Value></Dimension></Layer></Contents></Capabilities>)");
  spit(tmp / "broken.xml", "<Capabilities><Contents>");
  EXPECT_NE(failureOf([&] {
              buildSwissYears({(tmp / "no1949.xml").string(), tmp / "c.json", "2026-11-07"});
            }).find("lack \"1949\""),
            std::string::npos);
  EXPECT_NE(failureOf([&] {
              buildSwissYears({(tmp / "broken.xml").string(), tmp / "c.json", "2026-11-07"});
            }).find("broken.xml: not a readable XML document"),
            std::string::npos);
}

// Distinct records per 1 km square; exactly five is kept, four is left out.
TEST(Density, ThresholdOfFiveDistinctRecords) {
  // The England fixture yields one square that reaches the threshold and none that are excluded;
  // the count is reported both in the summary and in the file.
  TempDir tmp;
  DensitySummary england = buildDensity(
      density(DensityKind::EnglandDesignations, kHeritageFixtures + "/nhle-density.geojson", tmp / "en.json"));
  EXPECT_EQ(england.cells, 1u);
  std::string text = slurp(tmp / "en.json");
  // A prefix test on the pretty-printed output: two-space indent, with snapshot and then source as
  // the first keys.
  EXPECT_EQ(text.rfind("{\n  \"snapshot\": \"2026-11-07\",\n  \"source\": ", 0), 0u);
  json doc = json::parse(text);
  EXPECT_EQ(doc["grid"], "EPSG:27700 1000m");
  EXPECT_EQ(doc["threshold"], 5);
  EXPECT_EQ(doc["licence"], "OGL 3.0");
  EXPECT_EQ(doc["unit"], "Distinct scheduled monument designations");
  EXPECT_EQ(doc["excluded"], 0);
  // The centre of square 400000, 100000 (400500, 100500) in WGS84, five decimals.
  EXPECT_EQ(doc["cells"], json::parse("[[-1.99427,50.80406,5]]"));

  // The Wales fixture takes a different kind and source layout. One record is excluded, which
  // shows both in the summary and in the file, and its single square still holds exactly five.
  DensitySummary wales =
      buildDensity(density(DensityKind::WalesSites, kHeritageFixtures + "/nmrw-sites-wfs.geojson", tmp / "cy.json"));
  json cy = json::parse(slurp(tmp / "cy.json"));
  EXPECT_EQ(wales.excluded, 1u);
  EXPECT_EQ(cy["excluded"], 1);
  ASSERT_EQ(cy["cells"].size(), 1u);
  EXPECT_EQ(cy["cells"][0][2], 5);
  EXPECT_NE(cy["attribution"].get<std::string>().find("RCAHMW"), std::string::npos);

  // A Wales source is refused when its coordinates are in degrees and no crs member is given; the
  // message asks for British National Grid.
  spit(
      tmp / "wgs84.geojson",
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"nprn":1},"geometry":{"type":"Point","coordinates":[-3,52]}}]})");
  EXPECT_NE(failureOf([&] {
              buildDensity(density(DensityKind::WalesSites, (tmp / "wgs84.geojson").string(), tmp / "x.json"));
            }).find("expected British National Grid"),
            std::string::npos);
}
