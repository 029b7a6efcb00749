// Builds the two search index roots the page embeds: places/ (names and postcodes) and heritage/.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace corvane::data {

struct PlacesInputs {
  std::string openNames;      // OS Open Names zip (extract or full download) or a folder laid out like one
  std::string hills;          // DoBIH hillcsv.zip or its CSV
  std::string worldCities;    // GeoNames cities500.txt; empty: no world places
  std::string worldAdmin1;    // GeoNames admin1CodesASCII.txt; optional
  std::string countries;      // iso-codes iso_3166-1.json (needed with worldCities)
  std::string codePoint;      // Code-Point Open zip or folder; empty: no postcodes
  std::string postcodeNames;  // GeoNames GB postal file; optional
  std::string geonamesGB;     // GeoNames GB.zip (natural features and named sites); optional
  std::string nationalParks;  // ONS national parks GeoJSON; optional
};

struct HeritageInputs {
  std::string hillforts;       // hillforts.csv
  std::string cadwAttributes;  // cadw_sam_attributes_wfs.json; empty: no Welsh monuments
  std::string cadwPoints;      // scheduled_monuments_wales_centroids.csv
  std::string cadwWikidata;    // wikidata_cadw_monuments.json (English names); optional
};

// The largest shard file the page should have to read for one keystroke.
constexpr std::size_t kShardLimit = 300 * 1000;

using Log = std::function<void(const std::string&)>;

// Each writes <outDir>/index.json and its files (old shard and postcode files are removed first);
// `built` empty means the newest source release date.
void buildPlacesIndex(const PlacesInputs& in, const std::string& outDir, const std::string& built,
                      std::size_t shardLimit, const Log& log);
void buildHeritageIndex(const HeritageInputs& in, const std::string& outDir, const std::string& built,
                        std::size_t shardLimit, const Log& log);

}  // namespace corvane::data
