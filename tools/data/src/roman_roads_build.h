// heat/roman-roads-gb.geojson from the Itiner-e roads of Britain, clipped to Great Britain's land.
#pragma once

#include <filesystem>
#include <string>

namespace corvane::data {

struct RomanRoadBuild {
    std::string source;     // Itiner-e GeoJSON (official short property names or the web export's)
    std::string countries;  // world-atlas countries-10m.json (Natural Earth)
    std::filesystem::path out;
    std::string snapshot;   // YYYY-MM-DD
};

struct RomanRoadSummary {
    size_t read = 0, features = 0, multiLines = 0, dropped = 0, bytes = 0;
};

RomanRoadSummary buildRomanRoads(const RomanRoadBuild& build);

}  // namespace corvane::data
