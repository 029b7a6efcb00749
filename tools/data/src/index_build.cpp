/*
 * Builds the places and heritage search index roots. Each builder reads its sources in a fixed
 * order into one NameIndex, keeping a SourceInfo per source and a counts entry per source. It then
 * writes the name shards and, last, index.json, which gets the shard table, the counts, the record
 * note and the byte total. The places build hands the settlement points from readOpenNames to
 * buildPostcodes, so that reader always runs first. Optional sources add counts keys only when
 * their input path is non-empty.
 */
#include "index_build.h"

#include "british_grid.h"
#include "heritage_sources.h"
#include "name_index.h"
#include "natural_sources.h"
#include "place_sources.h"
#include "postcode_index.h"

#include <algorithm>

namespace corvane::data {

namespace {

// Both roots pass this same text to writeIndexFile, so places and heritage shards share one
// described line format.
const char* kRecordNote =
    "n/<key>.json: JSON array of lines \"name|kind|lon|lat|area|size|alt names...\"; kind and area index the kinds "
    "and areas lists; lon and lat in 0.0001 degree; kind, lon, lat, area and size in base 36 with an optional "
    "leading '-'; empty or missing size is 0; trailing empty fields left off";

// Plain string comparison puts dates of the form YYYY-MM-DD in time order. With no sources, or
// only empty dates, the result is empty.
std::string newestDate(const std::vector<SourceInfo>& sources) {
  std::string d;
  for (const SourceInfo& s : sources) d = std::max(d, s.date);
  return d;
}

std::string describe(const ShardStats& s) {
  return std::to_string(s.files) + " shards, " + std::to_string(s.bytes) + " bytes; largest " + s.largestKey + " (" +
         std::to_string(s.largestBytes) + " bytes, " + std::to_string(s.largestCount) + " records)";
}

// Writes the shards and records what they hold in the index's counts.
ShardStats writeShardsCounted(const NameIndex& index, const std::string& outDir, std::size_t shardLimit,
                              const std::string& root, OrderedJson& shards, OrderedJson& counts, const Log& log) {
  // writeShards fills `shards` with the table that writeIndexFile embeds later; the returned stats
  // feed both the log line and the counts below.
  ShardStats stats = index.writeShards(outDir, shardLimit, shards);
  log(root + ": " + std::to_string(index.size()) + " records, " + describe(stats));
  counts["records"] = index.size();
  counts["shard_entries"] = stats.entries;
  counts["shards"] = stats.files;
  // This is the length of the areas list that each record's area field indexes into.
  counts["areas"] = index.areasJson().size();
  counts["largest_shard"] = {{"key", stats.largestKey}, {"bytes", stats.largestBytes}, {"records", stats.largestCount}};
  return stats;
}

}  // namespace

void buildPlacesIndex(const PlacesInputs& in, const std::string& outDir, const std::string& built,
                      std::size_t shardLimit, const Log& log) {
  BritishGrid grid;
  NameIndex index(placeKinds());
  std::vector<SourceInfo> sources;
  OrderedJson counts = OrderedJson::object();
  std::vector<SettlementPoint> settlements;

  SourceCounts openNames;
  // readOpenNames is the only reader given `settlements`, which buildPostcodes needs below.
  sources.push_back(readOpenNames(in.openNames, grid, index, openNames, &settlements));
  counts["os_open_names"] = openNames.json();
  log("OS Open Names: " + std::to_string(openNames.records) + " records");

  SourceCounts hills;
  sources.push_back(readHills(in.hills, index, hills));
  counts["hills"] = hills.json();
  log("hills: " + std::to_string(hills.records) + " records");

  // One reader serves both optional inputs and may return several SourceInfo entries; each counts
  // key is written only when its own input was given.
  if (!in.geonamesGB.empty() || !in.nationalParks.empty()) {
    SourceCounts features, parks;
    for (SourceInfo& s : readNaturalFeatures(in.geonamesGB, in.nationalParks, index, features, parks))
      sources.push_back(std::move(s));
    if (!in.geonamesGB.empty()) counts["geonames_gb"] = features.json();
    if (!in.nationalParks.empty()) counts["national_parks"] = parks.json();
    log("GeoNames GB: " + std::to_string(features.records) +
        " records; national parks: " + std::to_string(parks.records));
  }

  if (!in.worldCities.empty()) {
    SourceCounts world;
    sources.push_back(readWorldCities(in.worldCities, in.worldAdmin1, in.countries, index, world));
    counts["world_places"] = world.json();
    log("world places: " + std::to_string(world.records) + " records");
  }

  // Without codePoint input this stays default-constructed, yet its bytes still enter the totals
  // below.
  PostcodeFiles postcodes;
  if (!in.codePoint.empty()) {
    SourceCounts units, names;
    postcodes = buildPostcodes(in.codePoint, in.postcodeNames, grid, settlements, outDir, units, names, sources);
    counts["postcode_units"] = units.json();
    if (!in.postcodeNames.empty()) counts["postcode_district_names"] = names.json();
    log("postcodes: " + std::to_string(postcodes.districts) + " districts, " + std::to_string(postcodes.sectors) +
        " sectors in " + std::to_string(postcodes.areas.size()) + " areas; largest pc/" + postcodes.largestArea +
        ".json " + std::to_string(postcodes.largestBytes) + " bytes");
  }

  OrderedJson shards;
  ShardStats stats = writeShardsCounted(index, outDir, shardLimit, "places", shards, counts, log);
  if (!in.codePoint.empty()) {
    counts["postcode_districts"] = postcodes.districts;
    counts["postcode_sectors"] = postcodes.sectors;
  }
  // An empty `built` takes the newest source date. The postcode areas pointer is null exactly when
  // no codePoint input was given.
  std::size_t size = writeIndexFile(outDir, built.empty() ? newestDate(sources) : built, sources, counts,
                                    stats.bytes + postcodes.bytes, kRecordNote, index, shards,
                                    in.codePoint.empty() ? nullptr : &postcodes.areas);
  // The root size is index.json plus every shard byte and postcode file byte.
  log("places/index.json: " + std::to_string(size) + " bytes; root " +
      std::to_string(size + stats.bytes + postcodes.bytes) + " bytes");
}

// This is the same pipeline as buildPlacesIndex, but with heritage kinds and no postcodes, so the
// byte total is the shards alone.
void buildHeritageIndex(const HeritageInputs& in, const std::string& outDir, const std::string& built,
                        std::size_t shardLimit, const Log& log) {
  NameIndex index(heritageKinds());
  std::vector<SourceInfo> sources;
  OrderedJson counts = OrderedJson::object();

  SourceCounts hillforts;
  sources.push_back(readHillforts(in.hillforts, index, hillforts));
  counts["hillforts"] = hillforts.json();
  log("hillforts: " + std::to_string(hillforts.records) + " records");

  if (!in.cadwAttributes.empty()) {
    SourceCounts cadw;
    sources.push_back(readCadwMonuments(in.cadwAttributes, in.cadwPoints, in.cadwWikidata, index, cadw));
    counts["cadw_monuments"] = cadw.json();
    // The labels are credited as a source of their own only when both the monument attributes and
    // the labels file were given.
    if (!in.cadwWikidata.empty())
      sources.push_back({"Wikidata", "English labels of Cadw monuments", "CC0-1.0", {"Wikidata (CC0)"}, ""});
    log("Cadw monuments: " + std::to_string(cadw.records) + " records");
  }

  OrderedJson shards;
  ShardStats stats = writeShardsCounted(index, outDir, shardLimit, "heritage", shards, counts, log);
  std::size_t size = writeIndexFile(outDir, built.empty() ? newestDate(sources) : built, sources, counts, stats.bytes,
                                    kRecordNote, index, shards, nullptr);
  log("heritage/index.json: " + std::to_string(size) + " bytes; root " + std::to_string(size + stats.bytes) + " bytes");
}

}  // namespace corvane::data
