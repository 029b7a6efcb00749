// Reading the official vector downloads (Shapefile, zipped Shapefile, GeoJSON, ...) with GDAL,
// feature by feature, as GEOS geometries in the layer's own coordinates.
#pragma once

#include "geos_context.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace corvane::data {

enum class SourceCrs { BritishGrid, Wgs84 };

struct SourceFeature {
  long number = 0;                                                  // 1-based position in the layer, for messages
  std::map<std::string, std::string> fields;                        // every attribute, as text; unset ones absent
  GeomPtr geometry;                                                 // null when the feature has none
  std::optional<std::string> field(const std::string& name) const;  // case-insensitive
};

struct SourceLayer {
  std::string path;
  SourceCrs crs = SourceCrs::BritishGrid;
  long features = 0;
};

// Calls `each` for every feature of the first layer. A `.zip` path is read inside the archive.
// Throws, naming the file, when it cannot be opened or its coordinate system is neither
// EPSG:27700 nor WGS84.
SourceLayer readVectorSource(const Geos& geos, const std::string& path,
                             const std::function<void(const SourceLayer&, SourceFeature&)>& each);

}  // namespace corvane::data
