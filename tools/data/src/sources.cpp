/*
 * Reads outline features from TopoJSON or GeoJSON into GEOS shapes. readTopology decodes the
 * shared arcs once and stitches each polygon's rings from arc indexes; readGeoJson reads
 * coordinates directly. Both hand the rings to makePolygons and keep id and name as text. Features
 * without polygonal geometry are skipped. loadJson opens and parses a file and reports parse
 * errors with the path.
 */
#include "sources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace corvane::data {
namespace {

using nlohmann::json;

// Arcs in absolute coordinates; quantized topologies store deltas from the previous point.
std::vector<Ring> decodeArcs(const json& topology) {
  // A transform marks quantized arcs: integer deltas whose running sum, times scale plus
  // translate, gives the position. With scale 0.01, translate 10 and x deltas 100 then 5, x is
  // 11.0 then 11.05.
  bool quantized = topology.contains("transform");
  double sx = 1, sy = 1, tx = 0, ty = 0;
  if (quantized) {
    const json& t = topology.at("transform");
    sx = t.at("scale").at(0).get<double>();
    sy = t.at("scale").at(1).get<double>();
    tx = t.at("translate").at(0).get<double>();
    ty = t.at("translate").at(1).get<double>();
  }
  std::vector<Ring> arcs;
  for (const json& arc : topology.at("arcs")) {
    Ring points;
    double x = 0, y = 0;
    for (const json& position : arc) {
      double px = position.at(0).get<double>();
      double py = position.at(1).get<double>();
      if (quantized) {
        x += px;
        y += py;
        points.push_back({x * sx + tx, y * sy + ty});
      } else {
        points.push_back({px, py});
      }
    }
    arcs.push_back(std::move(points));
  }
  return arcs;
}

Ring stitchRing(const std::vector<Ring>& arcs, const json& indexes) {
  Ring ring;
  for (const json& entry : indexes) {
    int index = entry.get<int>();
    bool reversed = index < 0;
    // A negative index names an arc walked backwards, found as ~index: −1 gives arc 0 and −3 gives
    // arc 2.
    size_t arcIndex = static_cast<size_t>(reversed ? ~index : index);
    if (arcIndex >= arcs.size())
      throw std::runtime_error("topology names arc " + std::to_string(arcIndex) + " of " + std::to_string(arcs.size()));
    const Ring& arc = arcs[arcIndex];
    Ring piece(arc);
    if (reversed) std::reverse(piece.begin(), piece.end());
    // Consecutive arcs share their meeting point.
    ring.insert(ring.end(), ring.empty() ? piece.begin() : piece.begin() + 1, piece.end());
  }
  return ring;
}

PolygonRings polygonFromRings(const std::vector<Ring>& rings) {
  if (rings.empty()) throw std::runtime_error("a polygon without rings");
  // The first ring is the shell and any others are holes.
  PolygonRings p{rings.front(), {}};
  p.holes.assign(rings.begin() + 1, rings.end());
  return p;
}

std::string textOf(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Numbers keep their JSON text (42 gives "42"); any other type gives empty text.
  if (value.is_number()) return value.dump();
  return "";
}

std::vector<PolygonRings> geoJsonPolygons(const json& geometry) {
  auto ringsOf = [](const json& polygon) {
    std::vector<Ring> rings;
    for (const json& ring : polygon) {
      Ring points;
      for (const json& pos : ring) points.push_back({pos.at(0).get<double>(), pos.at(1).get<double>()});
      rings.push_back(std::move(points));
    }
    return rings;
  };
  std::string type = geometry.at("type").get<std::string>();
  std::vector<PolygonRings> polygons;
  if (type == "Polygon") polygons.push_back(polygonFromRings(ringsOf(geometry.at("coordinates"))));
  else if (type == "MultiPolygon")
    for (const json& polygon : geometry.at("coordinates")) polygons.push_back(polygonFromRings(ringsOf(polygon)));
  return polygons;
}

}  // namespace

std::vector<Feature> readTopology(const Geos& geos, const json& topology, const std::string& object) {
  if (!topology.contains("objects") || !topology.at("objects").contains(object))
    throw std::runtime_error("the topology has no object \"" + object + "\"");
  std::vector<Ring> arcs = decodeArcs(topology);
  const json& collection = topology.at("objects").at(object);
  const json empty = json::array();
  // A collection without geometries yields no features.
  const json& geometries = collection.contains("geometries") ? collection.at("geometries") : empty;
  std::vector<Feature> features;
  auto readOne = [&](const json& g) {
    std::string type = textOf(g.value("type", json()));
    std::vector<PolygonRings> polygons;
    auto polygonOf = [&](const json& ringIndexes) {
      std::vector<Ring> rings;
      for (const json& r : ringIndexes) rings.push_back(stitchRing(arcs, r));
      return polygonFromRings(rings);
    };
    if (type == "Polygon") polygons.push_back(polygonOf(g.at("arcs")));
    else if (type == "MultiPolygon")
      for (const json& p : g.at("arcs")) polygons.push_back(polygonOf(p));
    else return;  // points, lines and null geometries outline nothing
    Feature f;
    if (g.contains("id")) f.id = textOf(g.at("id"));
    // Topology names come only from the "name" property, defaulting to empty.
    if (g.contains("properties") && g.at("properties").is_object()) f.name = g.at("properties").value("name", "");
    f.shape = makePolygons(geos, polygons);
    features.push_back(std::move(f));
  };
  if (textOf(collection.value("type", json())) == "GeometryCollection")
    for (const json& g : geometries) readOne(g);
  else readOne(collection);
  return features;
}

std::vector<Feature> readGeoJson(const Geos& geos, const json& doc) {
  std::vector<Feature> features;
  auto readFeature = [&](const json& feature) {
    if (!feature.contains("geometry") || feature.at("geometry").is_null()) return;
    std::vector<PolygonRings> polygons = geoJsonPolygons(feature.at("geometry"));
    if (polygons.empty()) return;
    Feature f;
    if (feature.contains("id")) f.id = textOf(feature.at("id"));
    if (feature.contains("properties") && feature.at("properties").is_object())
      f.name = textOf(feature.at("properties").value("nom", feature.at("properties").value("name", json())));
    f.shape = makePolygons(geos, polygons);
    features.push_back(std::move(f));
  };
  std::string type = doc.at("type").get<std::string>();
  if (type == "FeatureCollection")
    for (const json& feature : doc.at("features")) readFeature(feature);
  else if (type == "Feature") readFeature(doc);
  else readFeature(json{{"geometry", doc}});
  return features;
}

json loadJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    throw std::runtime_error(path + " is not valid JSON: " + e.what());
  }
}

}  // namespace corvane::data
