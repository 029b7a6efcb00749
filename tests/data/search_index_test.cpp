/*
 * Builds the places and heritage search indexes from fixture sources into temporary folders and
 * reads them back the way the page does. Each build writes index.json, whose shards map gives each
 * key a line count, a byte size and sometimes a split flag, plus one n/<key>.json file per shard
 * holding pipe-separated record lines. Places builds also write pc/ postcode files. The helpers
 * mirror the page: shardKey walks split shards for a compact query, and findLine picks a record by
 * its leading fields. Further tests check that rebuilds are byte-identical, that both zipped
 * layouts of the names source read alike, and the exact error text for malformed rows.
 */
#include "heritage_sources.h"
#include "index_build.h"
#include "name_index.h"
#include "place_sources.h"
#include "postcode_index.h"
#include "search_text.h"
#include "table_reader.h"
#include "zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace corvane::data;
namespace fs = std::filesystem;

namespace {

// Every fixture input below lives under this folder; the country table alone comes from a separate
// path.
const std::string kFixture = CORVANE_DATA_FIXTURES "/search";

fs::path tempDir(const std::string& name) {
  // The process id in the name keeps concurrent runs apart. remove_all clears leftovers from an
  // earlier run with the same id, so each test starts from an empty folder.
  fs::path dir = fs::temp_directory_path() / ("corvane-search-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

PlacesInputs fixturePlaces() {
  PlacesInputs in;
  // openNames and codePoint name folders; the other inputs are single files.
  in.openNames = kFixture + "/open-names-full";
  in.hills = kFixture + "/hills.csv";
  in.worldCities = kFixture + "/cities500.txt";
  in.worldAdmin1 = kFixture + "/admin1CodesASCII.txt";
  in.countries = CORVANE_ISO_COUNTRIES;
  in.codePoint = kFixture + "/codepoint";
  in.postcodeNames = kFixture + "/postcode-names.txt";
  return in;
}

HeritageInputs fixtureHeritage() {
  return {kFixture + "/hillforts.csv", kFixture + "/cadw-attributes.json", kFixture + "/cadw-points.csv"};
}

// Drops every message so that builds stay silent in the test output.
const Log quiet = [](const std::string&) {};

nlohmann::json readJson(const fs::path& p) { return nlohmann::json::parse(readFile(p.string())); }

// std::getline yields no final empty field, so the extra push keeps "a|b|" at three fields. An
// empty string gives no fields at all, and "a||b" keeps its empty middle field.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep)) out.push_back(part);
  if (!s.empty() && s.back() == sep) out.push_back("");
  return out;
}

// The page's shard choice for a compact query.
std::string shardKey(const nlohmann::json& shards, const std::string& q) {
  // Shard keys are at least two characters long, so a shorter query has no shard.
  if (q.size() < 2) return "";
  std::string key = q.substr(0, 2);
  if (!shards.contains(key)) return "";
  // A third entry element equal to true marks a split shard, and the key then grows by one query
  // character until it reaches an unsplit shard or the query runs out. For example, "newport" with
  // "ne" and "new" both split becomes "newp". A query no longer than a split key stays on that
  // key, and a missing longer key means no shard.
  while (shards[key].size() > 2 && shards[key][2] == true && q.size() > key.size()) {
    key = q.substr(0, key.size() + 1);
    if (!shards.contains(key)) return "";
  }
  return key;
}

// Reads every shard named in the index into a sorted set per key, so repeated lines within one
// shard collapse. A missing shard file makes readJson throw.
std::map<std::string, std::set<std::string>> shardLines(const fs::path& root, const nlohmann::json& shards) {
  std::map<std::string, std::set<std::string>> lines;
  for (const auto& [key, entry] : shards.items())
    for (const auto& line : readJson(root / "n" / (key + ".json"))) lines[key].insert(line.get<std::string>());
  return lines;
}

// Returns the first line, in sorted order, of that key's shard that starts with start, or "" when
// the key or the line is absent. Callers pass the name plus the kind field to pin one record.
std::string findLine(const std::map<std::string, std::set<std::string>>& lines, const std::string& key,
                     const std::string& start) {
  auto it = lines.find(key);
  if (it == lines.end()) return "";
  for (const std::string& l : it->second)
    if (l.starts_with(start)) return l;
  return "";
}

}  // namespace

// Every record is found by every word start of every one of its names, typed in full, through
// the page's shard choice, also where shards are split twice over ("ne", "new"); every file
// stays in the limit.
TEST(SearchIndex, EveryNameFindsItsRecordThroughTheShardChoice) {
  fs::path out = tempDir("shards");
  // The fourth argument is the shard limit. At 120 it is small enough that the fixture forces
  // shards to split twice, which the end of this test checks.
  buildPlacesIndex(fixturePlaces(), (out / "places").string(), "", 120, quiet);
  buildHeritageIndex(fixtureHeritage(), (out / "heritage").string(), "", 120, quiet);
  for (const char* rootName : {"places", "heritage"}) {
    fs::path root = out / rootName;
    nlohmann::json index = readJson(root / "index.json");
    auto lines = shardLines(root, index["shards"]);
    // A record is its first six fields: a city's shards each hold it with only the other
    // names stored there.
    auto identity = [](const std::string& line) {
      std::vector<std::string> f = split(line, '|');
      // Short lines are padded with empty fields so every identity has six parts, and a record
      // stored in several shards compares equal.
      f.resize(std::max<std::size_t>(f.size(), 6));
      std::string id;
      for (std::size_t i = 0; i < 6; ++i) id += f[i] + "|";
      return id;
    };
    // True if the shard holds a line for the same record whose first field, or any field from the
    // seventh on, equals the name. Fields two to six are never compared as names.
    auto holds = [&](const std::set<std::string>& shard, const std::string& line, const std::string& name) {
      for (const std::string& l : shard) {
        if (identity(l) != identity(line)) continue;
        std::vector<std::string> f = split(l, '|');
        if (f[0] == name || std::find(f.begin() + std::min<std::size_t>(6, f.size()), f.end(), name) != f.end())
          return true;
      }
      return false;
    };
    std::set<std::string> records, ids;
    for (const auto& [key, set] : lines) {
      const auto& entry = index["shards"][key];
      // Each entry starts with the shard's line count and the file's size in bytes. Only keys
      // under four characters are held to the limit.
      EXPECT_EQ(entry[0].get<std::size_t>(), set.size()) << key;
      EXPECT_EQ(entry[1].get<std::size_t>(), fs::file_size(root / "n" / (key + ".json"))) << key;
      if (key.size() < 4) {
        EXPECT_LE(entry[1].get<std::size_t>(), 120u) << key;
      }
      records.insert(set.begin(), set.end());
      for (const std::string& l : set) ids.insert(identity(l));
    }
    // Records are counted by identity, so one record spread over several shards counts once.
    EXPECT_EQ(ids.size(), index["counts"]["records"].get<std::size_t>()) << rootName;
    // These words are skipped only as the start of a later part of a name. The first word is
    // always tried, so "The …" is still found by "the".
    std::set<std::string> linking = {"of", "the", "and", "on", "in", "at", "by", "upon", "de",  "du", "des",
                                     "la", "le",  "les", "y",  "yr", "a",  "an", "na",   "nan", "am"};
    for (const std::string& line : records) {
      std::vector<std::string> fields = split(line, '|');
      std::vector<std::string> names = {fields[0]};
      for (std::size_t i = 6; i < fields.size(); ++i) names.push_back(fields[i]);
      for (const std::string& name : names) {
        std::vector<std::string> words = split(normalizeName(name), ' ');
        for (std::size_t w = 0; w < words.size(); ++w) {
          if (w > 0 && linking.contains(words[w])) continue;
          std::string q;
          // The query is the compact rest of the name from word w on, as typed without spaces. For
          // example, "Thames Ditton" is tried as "thamesditton" and "ditton".
          for (std::size_t k = w; k < words.size(); ++k) q += words[k];
          // One-letter tails pick no shard and are not required to find anything.
          if (q.size() < 2) continue;
          std::string key = shardKey(index["shards"], q);
          ASSERT_FALSE(key.empty()) << line << " by " << q;
          EXPECT_TRUE(holds(lines[key], line, name)) << line << " by " << q << " in " << key;
        }
      }
    }
  }
  nlohmann::json places = readJson(out / "places" / "index.json");
  // The fixture's many "ne" names split "ne" and then "new", so both entries gain the third
  // element and "newp" exists as a deeper shard.
  EXPECT_EQ(places["shards"]["ne"].size(), 3u);
  EXPECT_EQ(places["shards"]["new"].size(), 3u);
  EXPECT_TRUE(places["shards"].contains("newp"));
  fs::remove_all(out);
}

TEST(SearchIndex, RecordsKindsAreasAndCounts) {
  fs::path out = tempDir("records");
  fs::path root = out / "places";
  // kShardLimit is the normal limit, so here shards split only where real sizes demand it.
  buildPlacesIndex(fixturePlaces(), root.string(), "", kShardLimit, quiet);
  nlohmann::json index = readJson(root / "index.json");
  auto lines = shardLines(root, index["shards"]);
  const auto& areas = index["areas"];
  const auto& words = index["area_words"];
  // Field five is the area's index in base 36. areas and area_words are parallel arrays read at
  // that index and joined as "area / words".
  auto areaOf = [&](const std::string& line) {
    std::string a = split(line, '|').at(4);
    std::size_t i = std::stoul(a, nullptr, 36);
    return areas[i].get<std::string>() + " / " + words[i].get<std::string>();
  };

  // Kinds stay in the table whether or not a record uses them.
  ASSERT_EQ(index["kinds"].size(), placeKinds().size());
  // The first kind is compared in full, which fixes the fields every kinds entry carries.
  EXPECT_EQ(index["kinds"][0], (nlohmann::json{{"id", "city"},
                                               {"label", "City"},
                                               {"zoom", 11.5},
                                               {"weight", 50},
                                               {"bonus", 1.5},
                                               {"offset", 0},
                                               {"fit", 0}}));
  // Positions in the table matter because lines name their kind by index, and unused kinds keep
  // their slots.
  EXPECT_EQ(index["kinds"][40]["id"], "npark");
  EXPECT_EQ(index["kinds"][13]["id"], "wood");

  // Each case finds a record by shard key and leading fields, then checks its area and kind. One
  // record can appear under several keys: Abertawe is listed under "ab" by its own name and under
  // "sw" through the name Swansea stored later on the same line.
  struct Case {
    const char* key;
    const char* start;
    const char* area;
    const char* kind;
  } cases[] = {
      {"ab", "Abertawe|0|", "Swansea / Wales UK", "city"},
      {"sw", "Abertawe|0|", "Swansea / Wales UK", "city"},
      {"di", "Thames Ditton|3|", "Surrey / England UK", "suburb"},
      {"th", "River Thames|p|", "Wandsworth / England UK", "river"},
      {"st", "St Albans|1|", "Hertfordshire / England UK", "town"},
      {"st", "Steòrnabhagh|1|", "Na h-Eileanan an Iar / Scotland UK", "town"},
      {"be", "Ben Nevis|7|", "Highland / Scotland UK", "hill"},
      {"ni", "Ben Nevis|7|", "Highland / Scotland UK", "hill"},
      {"sl", "Slieve Donard|7|", "Newry, Mourne and Down / Northern Ireland UK", "hill"},
      {"ca", "Carrauntoohil|7|", "Kerry / Ireland", "hill"},
      {"mh", "Beinn Mhor|7|", "Scotland / Scotland UK", "hill"},
      {"sn", "Snaefell|7|", "Isle of Man / ", "hill"},
      {"pl", "Les Platons|7|", "Jersey / Channel Islands", "hill"},
      // A later part of a name opens with a linking word: "Yr Wyddfa" still finds Snowdon.
      {"yr", "Snowdon - Yr Wyddfa|7|", "Gwynedd / Wales UK", "hill"},
      {"wy", "Snowdon - Yr Wyddfa|7|", "Gwynedd / Wales UK", "hill"},
      {"sa", "Savernake Forest|d|", "Wiltshire / England UK", "wood"},
      {"mu", "Munich|s|", "Bavaria, Germany / ", "gcity"},
      {"sc", "Schwabing|v|", "Bavaria, Germany / ", "gsuburb"},
      {"au", "Austin|s|", "Texas, USA / ", "gcity"},
      {"do", "Douglas|s|", "Isle of Man / ", "gcity"},
      {"be", "Belfast|s|", "Northern Ireland, UK / ", "gcity"},
  };
  for (const Case& c : cases) {
    std::string line = findLine(lines, c.key, c.start);
    ASSERT_FALSE(line.empty()) << c.start << " in " << c.key;
    EXPECT_EQ(areaOf(line), c.area) << line;
    // Field two is the kind's index in base 36, decoded and looked up in the kinds table.
    EXPECT_EQ(index["kinds"][std::stoi(split(line, '|')[1], nullptr, 36)]["id"], c.kind) << line;
  }
  // Names after the first six fields are the record's other names; the Abertawe line ends with
  // Swansea.
  EXPECT_EQ(split(findLine(lines, "ab", "Abertawe|"), '|').back(), "Swansea");
  EXPECT_EQ(findLine(lines, "po", "Portland|s|").empty(), false);
  // World-cities rows inside Great Britain are dropped, and the counts below record exactly one
  // such skip.
  EXPECT_TRUE(findLine(lines, "bi", "Birmingham|s|").empty()) << "GeoNames rows in Great Britain are left out";
  EXPECT_TRUE(findLine(lines, "fi", "Fixture Services").empty());

  // Two River Thames records 30 km apart and two Newtons 2 km apart are all kept.
  int thames = 0, newton = 0;
  for (const std::string& l : lines["th"]) thames += l.starts_with("River Thames|");
  for (const std::string& l : lines["ne"]) newton += l.starts_with("Newton|");
  EXPECT_EQ(thames, 2);
  EXPECT_EQ(newton, 2);

  const auto& counts = index["counts"];
  // Every skipped source row is counted under a reason string. The fixture holds exactly one row
  // for each reason checked here.
  EXPECT_EQ(counts["os_open_names"]["skipped_by_reason"]["other local type"], 1);
  EXPECT_EQ(counts["world_places"]["skipped_by_reason"]["Great Britain (OS Open Names instead)"], 1);
  EXPECT_EQ(counts["postcode_units"]["skipped_by_reason"]["no position (quality 90)"], 1);
  EXPECT_EQ(counts["postcode_units"]["records"], 70);

  // `bytes` counts every file of the root, index.json included.
  std::size_t total = 0;
  for (const auto& f : fs::recursive_directory_iterator(root))
    if (f.is_regular_file()) total += f.file_size();
  EXPECT_EQ(index["bytes"].get<std::size_t>(), total);
  // built is a fixed value rather than the run's date, which the byte-identical rebuild test also
  // relies on.
  EXPECT_EQ(index["built"], "2025-12-21");
  ASSERT_EQ(index["sources"].size(), 5u);
  // The source list is ordered: the fourth entry is the postcode units source and the fifth the
  // postal districts source.
  EXPECT_EQ(index["sources"][3]["name"], "OS Code-Point Open");
  EXPECT_EQ(index["sources"][3]["release"], "2025.4.0 (2025-10-20)");
  EXPECT_EQ(index["sources"][4]["name"], "GeoNames postal codes (GB districts)");
  EXPECT_EQ(index["attribution"][0], "Contains Ordnance Survey data © Crown copyright and database right 2017");
  fs::remove_all(out);
}

TEST(SearchIndex, PostcodeDistrictsAndSectors) {
  fs::path out = tempDir("postcodes");
  fs::path root = out / "places";
  buildPlacesIndex(fixturePlaces(), root.string(), "", kShardLimit, quiet);
  nlohmann::json index = readJson(root / "index.json");
  // Each postcodes entry holds two counts, then the byte size of its pc file. A prefix with no
  // units, such as zz, gets no entry.
  EXPECT_EQ(index["postcodes"]["so"][0], 6);
  EXPECT_EQ(index["postcodes"]["so"][1], 18);
  EXPECT_EQ(index["postcodes"]["so"][2].get<std::size_t>(), fs::file_size(root / "pc" / "so.json"));
  EXPECT_FALSE(index["postcodes"].contains("zz"));

  nlohmann::json b = readJson(root / "pc" / "b.json");
  std::vector<std::string> districts;
  // d holds district lines and s holds sector lines. Districts sort by their number, so B2 comes
  // before B10 rather than after B19.
  for (const auto& l : b["d"]) districts.push_back(split(l.get<std::string>(), '|')[0]);
  EXPECT_EQ(districts, (std::vector<std::string>{"B1", "B2", "B10", "B11", "B12", "B13", "B14", "B15", "B16", "B17",
                                                 "B18", "B19", "B20"}));
  EXPECT_EQ(split(b["s"][0].get<std::string>(), '|')[0], "B1 1");

  nlohmann::json so = readJson(root / "pc" / "so.json");
  std::map<std::string, std::vector<std::string>> byCode;
  for (const char* list : {"d", "s"})
    for (const auto& l : so[list]) {
      // Both lists are merged into one map by code. Fields are the code, then base-36 longitude
      // and latitude in ten-thousandths of a degree, then the label.
      auto f = split(l.get<std::string>(), '|');
      byCode[f[0]] = f;
    }
  ASSERT_TRUE(byCode.contains("SO17 1"));
  ASSERT_TRUE(byCode.contains("SO17 3"));  // units of every quality but 90 count
  // A district's label and a sector's label are built differently: the district joins area names
  // with " / ", while the sector names its area and town.
  EXPECT_EQ(byCode["SO17"][3], "Portswood / Highfield");
  EXPECT_EQ(byCode["SO17 1"][3], "Portswood, Southampton");
  // Labels take the English of two names: Steòrnabhagh is Stornoway.
  nlohmann::json hs = readJson(root / "pc" / "hs.json");
  EXPECT_EQ(split(hs["s"][0].get<std::string>(), '|')[3], "Stornoway");
  // The sector centre is the mean of its two units (50.924, -1.385 and 50.925, -1.385).
  EXPECT_NEAR(std::stoi(byCode["SO17 1"][2], nullptr, 36) / 1e4, 50.9245, 0.0003);
  EXPECT_NEAR(std::stoi(byCode["SO17 1"][1], nullptr, 36) / 1e4, -1.385, 0.0003);
  fs::remove_all(out);
}

TEST(SearchIndex, HeritageKindsFromTheAtlasAndCadw) {
  fs::path out = tempDir("heritage");
  fs::path root = out / "heritage";
  // Heritage builds take their kinds table from heritageKinds and write no postcodes part.
  buildHeritageIndex(fixtureHeritage(), root.string(), "", kShardLimit, quiet);
  nlohmann::json index = readJson(root / "index.json");
  auto lines = shardLines(root, index["shards"]);
  ASSERT_EQ(index["kinds"].size(), heritageKinds().size());
  EXPECT_FALSE(index.contains("postcodes"));
  struct Case {
    const char* key;
    const char* start;
    const char* kind;
  } cases[] = {
      {"ac", "Aconbury Camp|", "hillfort"},
      {"be", "Aconbury Camp|", "hillfort"},
      {"pe", "Pentre Ifan Chambered Tomb|", "barrow"},
      {"ca", "Caerleon Legionary Fortress|", "roman"},
      {"ti", "Tintern Abbey|", "religious"},
      {"ha", "Harlech Castle|", "castle"},
      {"pe", "Pen Dinas Hillfort|", "earthwork"},
      {"br", "Bryn Celli Ddu Standing Stone|", "stones"},
      {"ll", "Llanmaes Deserted Village|", "settlement"},
      {"of", "Offa's Dyke: Section in Ffrith|", "earthwork"},
      {"bu", "Bute Ironworks|", "monument"},
      {"du", "Dún Aonghasa|", "hillfort"},
  };
  // Kinds come from both heritage sources, and one record can be found by a later word, as
  // Aconbury Camp is under "be".
  for (const Case& c : cases) {
    std::string line = findLine(lines, c.key, c.start);
    ASSERT_FALSE(line.empty()) << c.start << " in " << c.key;
    EXPECT_EQ(index["kinds"][std::stoi(split(line, '|')[1], nullptr, 36)]["id"], c.kind) << line;
  }
  const auto& counts = index["counts"];
  // The hillfort source skips unnamed rows, and the monument source skips a number that has no
  // point, one of each in the fixture.
  EXPECT_EQ(counts["hillforts"]["skipped_by_reason"]["unnamed"], 1);
  EXPECT_EQ(counts["cadw_monuments"]["skipped_by_reason"]["no point for the monument number"], 1);
  EXPECT_EQ(index["attribution"].size(), 2u);
  fs::remove_all(out);
}

// Builds the same fixtures twice into separate folders and compares every file in the first with
// its twin byte for byte. Output must not depend on timing, iteration order or the folder path.
TEST(SearchIndex, RebuildIsByteIdentical) {
  fs::path a = tempDir("again-a"), b = tempDir("again-b");
  for (const fs::path& dir : {a, b}) {
    buildPlacesIndex(fixturePlaces(), (dir / "places").string(), "", 120, quiet);
    buildHeritageIndex(fixtureHeritage(), (dir / "heritage").string(), "", 120, quiet);
  }
  std::size_t files = 0;
  for (const auto& f : fs::recursive_directory_iterator(a)) {
    if (!f.is_regular_file()) continue;
    ++files;
    fs::path twin = b / fs::relative(f.path(), a);
    ASSERT_TRUE(fs::exists(twin)) << twin;
    EXPECT_EQ(readFile(f.path().string()), readFile(twin.string())) << twin;
  }
  // The file count guards against a pass where both builds wrote almost nothing.
  EXPECT_GT(files, 50u);
  fs::remove_all(a);
  fs::remove_all(b);
}

namespace {

std::string writeZip(const fs::path& path, const std::map<std::string, std::string>& members) {
  int error = 0;
  // ZIP_TRUNCATE replaces any earlier archive. zip_source_buffer does not copy the text (freep is
  // 0), so members must outlive zip_close, which writes the archive; it does here, as it is the
  // caller's map.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, text] : members)
    zip_file_add(z, name.c_str(), zip_source_buffer(z, text.data(), text.size(), 0), ZIP_FL_OVERWRITE);
  zip_close(z);
  return path.string();
}

// The populated-places extract layout (one CSV with a header row, X/Y and MBRXMIN column names)
// made from the fixture's full-download rows, inside a real zip.
std::string writeExtractZip(const fs::path& dir) {
  // Takes the column names from the full download's header file. Six geometry columns are then
  // renamed to the extract's spelling, and a leading fid column is added.
  std::vector<std::string> header = [] {
    TableReader h("header", readFile(kFixture + "/open-names-full/Doc/OS_Open_Names_Header.csv"), ',');
    h.next();
    return h.fields();
  }();
  std::map<std::string, std::string> rename = {{"GEOMETRY_X", "X"},     {"GEOMETRY_Y", "Y"},
                                               {"MBR_XMIN", "MBRXMIN"}, {"MBR_YMIN", "MBRYMIN"},
                                               {"MBR_XMAX", "MBRXMAX"}, {"MBR_YMAX", "MBRYMAX"}};
  std::string csv = "fid";
  for (const std::string& h : header) csv += "," + (rename.contains(h) ? rename[h] : h);
  csv += "\n";
  int fid = 0;
  // directory_iterator order is unspecified, which is harmless because results are compared as
  // sets.
  for (const auto& f : fs::directory_iterator(kFixture + "/open-names-full/Data")) {
    TableReader rows(f.path().string(), readFile(f.path().string()), ',');
    while (rows.next()) {
      // Only rows whose seventh column is populatedPlace go in. Each gets a running fid, and every
      // value is quoted.
      if (rows.field(6) != "populatedPlace") continue;
      csv += "\"" + std::to_string(++fid) + "\"";
      for (const std::string& v : rows.fields()) csv += ",\"" + v + "\"";
      csv += "\n";
    }
  }
  return writeZip(dir / "extract.zip", {{"gb_populated_places_all_BNG.csv", csv}});
}

// The fixture's full-download folder as the official zip lays it out.
std::string writeFullZip(const fs::path& dir) {
  std::map<std::string, std::string> members;
  fs::path base = kFixture + "/open-names-full";
  for (const auto& f : fs::recursive_directory_iterator(base))
    if (f.is_regular_file()) members[fs::relative(f.path(), base).generic_string()] = readFile(f.path().string());
  return writeZip(dir / "opname_csv_gb.zip", members);
}

// Reads one names source into a fresh index and renders each settlement record as its line plus
// the area's name. The area index is set to -1 so that lines compare across indexes whose area
// numbering may differ.
std::set<std::string> settlementLines(const std::string& openNames) {
  BritishGrid grid;
  NameIndex index(placeKinds());
  SourceCounts counts;
  readOpenNames(openNames, grid, index, counts, nullptr);
  std::set<std::string> lines;
  nlohmann::json areas = index.areasJson();
  for (NameRecord r : index.records()) {
    if (!isSettlementKind(placeKinds()[static_cast<std::size_t>(r.kind)].id)) continue;
    std::string area = areas[static_cast<std::size_t>(r.area)];
    r.area = -1;
    lines.insert(NameIndex::recordLine(r) + " in " + area);
  }
  return lines;
}

}  // namespace

// The extract the shipped index comes from and the official full download give the same settlements.
TEST(SearchIndex, ReadsBothOpenNamesLayouts) {
  fs::path dir = tempDir("layouts");
  std::set<std::string> fromExtract = settlementLines(writeExtractZip(dir));
  std::set<std::string> fromFull = settlementLines(writeFullZip(dir));
  EXPECT_EQ(fromExtract.size(), 21u);
  EXPECT_EQ(fromExtract, fromFull);
  // The unzipped folder must give the same lines as both zips, so readOpenNames takes a folder or
  // a zip of either layout.
  EXPECT_EQ(settlementLines(kFixture + "/open-names-full"), fromFull);
  fs::remove_all(dir);
}

// A row the builder cannot use stops it with the file, the line and the reason.
TEST(SearchIndex, MalformedRowsStopWithFileLineAndReason) {
  // Each bad input sits after a good row where possible, so the reported line number proves the
  // rows were counted. For a folder source, the member path appears between the folder and the
  // line number.
  fs::path dir = tempDir("malformed");
  auto write = [&](const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p.string();
  };
  std::string hills = write("hills.csv",
                            "Name,County,Metres,Drop,Country,Latitude,Longitude\n"
                            "Hill A,Kent,100,20,E,51.2,0.5\nHill B,Kent,high,20,E,51.2,0.5\n");
  std::string hillsCountry = write("hills2.csv",
                                   "Name,County,Metres,Drop,Country,Latitude,Longitude\n"
                                   "Hill A,Kent,100,20,Q,51.2,0.5\n");
  // The second row's postcode cannot be parsed.
  write("cp/Data/CSV/so.csv", "\"SO17 1AA\",10,442294,112126\n\"SO17 XXX\",10,442294,112126\n");
  write("on/Doc/OS_Open_Names_Header.csv", readFile(kFixture + "/open-names-full/Doc/OS_Open_Names_Header.csv"));
  // Four fields against the header's column count.
  write("on/Data/SU.csv", "osgb1,uri,Short row,eng\n");
  std::string forts = write("forts.csv",
                            "atlas_number,record_id,name,longitude,latitude,interpretation,county\n"
                            "1,XX0001,\"Fort, Kent\",0.5,51.2,,Kent\n");
  std::string world =
      write("cities.txt", "1\tA\tA\t\t91.5\t0\tP\tPPL\tFR\t\t11\t\t\t\t900\t\t0\tEurope/Paris\t2024-01-01\n");
  // The second row opens a quote that never closes, so the reader reaches the end of the file
  // inside it.
  std::string noQuote = write("points.csv", "fid,SAMNumber,Name,Period,SiteType,Report,lon,lat\n1,\"AB1,x,y,z,-4,52\n");

  BritishGrid grid;
  NameIndex places(placeKinds()), heritage(heritageKinds());
  SourceCounts counts;
  std::vector<SourceInfo> sources;
  struct Case {
    std::function<void()> run;
    std::string message;
  } cases[] = {
      {[&] { readHills(hills, places, counts); }, hills + ":3: Metres is not a number: \"high\""},
      {[&] { readHills(hillsCountry, places, counts); }, hillsCountry + ":2: unknown country code \"Q\""},
      {[&] { buildPostcodes((dir / "cp").string(), "", grid, {}, (dir / "out").string(), counts, counts, sources); },
       (dir / "cp").string() + ":Data/CSV/so.csv:2: \"SO17 XXX\" is not a postcode"},
      {[&] { readOpenNames((dir / "on").string(), grid, places, counts, nullptr); },
       (dir / "on").string() + ":Data/SU.csv:1: row has 4 fields, the header 34"},
      {[&] { readHillforts(forts, heritage, counts); }, forts + ":2: record id \"XX0001\" names no country"},
      {[&] { readWorldCities(world, "", CORVANE_ISO_COUNTRIES, places, counts); }, world + ":1: position out of range"},
      {[&] { readCadwMonuments(kFixture + "/cadw-attributes.json", noQuote, "", heritage, counts); },
       noQuote + ":2: quoted field runs to the end of the file"},
  };
  // A case that returns normally is a failure, and one that throws must match the message exactly.
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  fs::remove_all(dir);
}
