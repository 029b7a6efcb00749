// heat/roman-roads-gb.geojson from the Itiner-e roads of Britain, clipped to Great Britain's land
// as a fine land/sea grid draws it (see land_grid.h).
#pragma once

#include <filesystem>
#include <string>

namespace corvane::data {

struct RomanRoadBuild {
  std::string source;  // Itiner-e GeoJSON (official short property names or the web export's)
  std::string land;    // land/sea grid: GMT grdlandmask over the full-resolution GSHHG shoreline
  std::filesystem::path out;
  std::string snapshot;  // YYYY-MM-DD
};

struct RomanRoadSummary {
  size_t read = 0, features = 0, multiLines = 0, dropped = 0, bytes = 0;
  // Metres of road on land (the grid's own land, not grown) in the source and in what is
  // written: their difference is the road on land that the clipping cut.
  double sourceOnLand = 0, keptOnLand = 0;
};

RomanRoadSummary buildRomanRoads(const RomanRoadBuild& build);

}  // namespace corvane::data
