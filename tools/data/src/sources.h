// Reading outlines from TopoJSON (world-atlas, us-atlas) and GeoJSON files.
#pragma once

#include "geos_context.h"
#include "shapes.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace corvane::data {

struct Feature {
  std::string id;
  std::string name;
  GeomPtr shape;  // longitude/latitude, valid, polygons only
};

// The polygon features of one object of a topology (for example "countries").
std::vector<Feature> readTopology(const Geos& geos, const nlohmann::json& topology, const std::string& object);

// The polygon features of a GeoJSON geometry, Feature or FeatureCollection.
std::vector<Feature> readGeoJson(const Geos& geos, const nlohmann::json& doc);

// Parses a JSON file, with the file named in the error when it is missing or broken.
nlohmann::json loadJson(const std::string& path);

}  // namespace corvane::data
