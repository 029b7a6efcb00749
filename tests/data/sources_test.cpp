/*
 * Checks the readers for topology JSON, GeoJSON and plain JSON files. readTopology is given a
 * named object in a topology document and turns its arcs, which may be quantized, delta-encoded
 * and referenced reversed, into features with an id, a name and a GEOS shape. readGeoJson keeps
 * only areal features and makes their shapes valid. loadJson reports failures as
 * std::runtime_error naming the file.
 */
#include "sources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace corvane::data;

namespace {

// Stays 0 if GEOS cannot measure the geometry.
double areaOf(const Geos& geos, const GEOSGeometry* g) {
  double a = 0;
  GEOSArea_r(geos.handle(), g, &a);
  return a;
}

// A point on the boundary counts as covered; a GEOS error (result 2) counts as not covered.
bool covers(const Geos& geos, const GEOSGeometry* g, double x, double y) {
  GeomPtr p = own(geos, GEOSGeom_createPointFromXY_r(geos.handle(), x, y), "point");
  return GEOSCovers_r(geos.handle(), g, p.get()) == 1;
}

}  // namespace

// Two squares sharing a reversed, delta-encoded arc, an island, and features that outline nothing.
TEST(Topology, DecodesQuantizedArcsAndSharedEdges) {
  Geos geos;
  auto features = readTopology(geos, loadJson(CORVANE_DATA_FIXTURES "/two-squares.topo.json"), "countries");
  ASSERT_EQ(features.size(), 2u);
  EXPECT_EQ(features[0].id, "001");
  EXPECT_EQ(features[0].name, "West");
  // An id stored as a JSON number comes back as its decimal text, with no zero padding.
  EXPECT_EQ(features[1].id, "2");  // numeric ids read as text

  // West: x 10..12, y 40..41; East: x 12..14, y 40..41 plus the island x 20..21, y 45..45.5.
  EXPECT_DOUBLE_EQ(areaOf(geos, features[0].shape.get()), 2.0);
  // The east square is 2 by 1, and the island is 1 by 0.5.
  EXPECT_DOUBLE_EQ(areaOf(geos, features[1].shape.get()), 2.0 + 0.5);
  EXPECT_TRUE(covers(geos, features[0].shape.get(), 11, 40.5));
  EXPECT_TRUE(covers(geos, features[1].shape.get(), 13, 40.5));
  EXPECT_TRUE(covers(geos, features[1].shape.get(), 20.5, 45.25));
  // The shared arc is the same line for both.
  GeomPtr both = own(geos, GEOSIntersection_r(geos.handle(), features[0].shape.get(), features[1].shape.get()), "meet");
  double length = 0;
  GEOSLength_r(geos.handle(), both.get(), &length);
  EXPECT_DOUBLE_EQ(length, 1.0);
}

TEST(Topology, MissingObjectOrArcIsAnError) {
  Geos geos;
  nlohmann::json topo = loadJson(CORVANE_DATA_FIXTURES "/two-squares.topo.json");
  // The fixture holds no object called "land".
  EXPECT_THROW(readTopology(geos, topo, "land"), std::runtime_error);
  // Removing an arc from the array leaves a reference that no longer resolves, and reading must
  // throw rather than build a partial shape.
  topo["arcs"].erase(3);
  EXPECT_THROW(readTopology(geos, topo, "countries"), std::runtime_error);
}

TEST(GeoJson, ReadsFeatureCollectionsAndRepairsBowties) {
  Geos geos;
  auto doc = nlohmann::json::parse(R"({"type":"FeatureCollection","features":[
      {"type":"Feature","properties":{"nom":"Bowtie"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[2,2],[2,0],[0,2],[0,0]]]}},
      {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}},
      {"type":"Feature","properties":{},"geometry":null}]})");
  // The bowtie crosses itself at (1, 1). Repaired, it becomes two triangles of area 1 each. The
  // line and the null geometry yield no feature, and the name is taken from the "nom" property.
  auto features = readGeoJson(geos, doc);
  ASSERT_EQ(features.size(), 1u);
  EXPECT_EQ(features[0].name, "Bowtie");
  EXPECT_EQ(GEOSisValid_r(geos.handle(), features[0].shape.get()), 1);
  EXPECT_DOUBLE_EQ(areaOf(geos, features[0].shape.get()), 2.0);
}

// The file holds cut-off JSON, so parsing fails, and the message must contain the file's name.
TEST(Json, BrokenOrMissingFileNamesTheFile) {
  std::string broken = ::testing::TempDir() + "/broken.json";
  std::ofstream(broken) << "{\"type\":";
  try {
    loadJson(broken);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("broken.json"), std::string::npos);
  }
  EXPECT_THROW(loadJson(::testing::TempDir() + "/nowhere.json"), std::runtime_error);
}
