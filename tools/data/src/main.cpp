// corvane-data: builds the page's coverage outlines, France's tile rows, the heritage data
// files and the search indexes (places/, heritage/) from open datasets.
#include "command_line.h"
#include "coverage_build.h"
#include "heritage_commands.h"
#include "highdetail_build.h"
#include "history_pack_build.h"
#include "index_build.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every command gets this as its log, so all progress goes to standard error with the tool's name
// in front.
void say(const std::string& line) { std::cerr << "corvane-data: " << line << "\n"; }

// The help line lists each name from coverageModuleNames, each after a space.
std::string coverageModules() {
  std::string names = "build only these (default: all):";
  for (const std::string& name : corvane::data::coverageModuleNames()) names += " " + name;
  return names;
}

int coverage(const corvane::data::Arguments& a) {
  corvane::data::CoverageSources sources{a.get("--countries"), a.get("--us-states"), a.get("--france")};
  // The positional words become the module filter; an empty set means all modules, as the help
  // text says.
  const std::set<std::string> only(a.words.begin(), a.words.end());
  corvane::data::buildCoverage(sources, a.get("--out"), only, say);
  return 0;
}

// The shard limit in bytes (at least 100), or 0 when the text is none.
std::size_t shardLimit(const corvane::data::Arguments& a) {
  // Without the option, the default kShardLimit applies. Otherwise the whole text must be a
  // base-10 number of at least 100. strtoul leaves `end` on the first character it did not parse,
  // so "300k" fails the *end check. Empty text parses as 0 and is under 100. Both cases return 0,
  // which places and heritage turn into exit status 2.
  if (!a.has("--shard-limit")) return corvane::data::kShardLimit;
  const std::string text = a.get("--shard-limit");
  char* end = nullptr;
  const std::size_t limit = std::strtoul(text.c_str(), &end, 10);
  return *end == 0 && limit >= 100 ? limit : 0;
}

int places(const corvane::data::Arguments& a) {
  corvane::data::PlacesInputs in{};
  in.openNames = a.get("--open-names");
  in.hills = a.get("--hills");
  in.worldCities = a.get("--world-cities");
  in.worldAdmin1 = a.get("--world-admin1");
  in.countries = a.get("--countries");
  in.codePoint = a.get("--codepoint");
  in.postcodeNames = a.get("--postcode-names");
  in.geonamesGB = a.get("--geonames-gb");
  in.nationalParks = a.get("--national-parks");
  const std::size_t limit = shardLimit(a);
  // Returns status 2 without building for an unusable shard limit, or for world cities given
  // without the country list.
  if (!limit || (!in.worldCities.empty() && in.countries.empty())) return 2;
  corvane::data::buildPlacesIndex(in, a.get("--out"), a.get("--built"), limit, say);
  return 0;
}

int heritage(const corvane::data::Arguments& a) {
  corvane::data::HeritageInputs in{};
  in.hillforts = a.get("--hillforts");
  in.cadwAttributes = a.get("--cadw-attributes");
  in.cadwPoints = a.get("--cadw-points");
  in.cadwWikidata = a.get("--cadw-wikidata");
  const std::size_t limit = shardLimit(a);
  // The monument attributes and points must be given together; one without the other returns 2.
  if (!limit || in.cadwAttributes.empty() != in.cadwPoints.empty()) return 2;
  corvane::data::buildHeritageIndex(in, a.get("--out"), a.get("--built"), limit, say);
  return 0;
}

// Every command, in the order --help lists them; a new command is one row.
std::vector<corvane::data::Command> commands() {
  using corvane::data::Command;
  // These options are shared by places and heritage and are appended after each command's own
  // options, so they are listed last.
  const std::vector<corvane::data::Option> indexOptions = {
      {"--out", "DIR", "", true}, {"--built", "DATE", ""}, {"--shard-limit", "BYTES", ""}};
  std::vector<Command> table = {
      {"coverage",
       {{"--countries", "FILE", "world-atlas countries-10m.json (Natural Earth 1:10m countries)", true},
        {"--us-states", "FILE", "us-atlas states-10m.json", true},
        {"--france", "FILE", "metropolitan France outline (GeoJSON)", true},
        {"--out", "DIR", "where the page modules are written (web/coverage/data/)", true}},
       "[MODULE...]",
       "  MODULE  " + coverageModules() + "\n",
       coverage},
  };
  // The heritage data commands sit between coverage and places in the table, and so in the same
  // place in --help.
  for (Command& c : corvane::data::heritageCommands()) table.push_back(std::move(c));
  Command placesRow{
      "places",
      {{"--open-names", "ZIP", "OS Open Names: the populated-places extract or the official full download", true},
       {"--hills", "ZIP", "Database of British and Irish Hills (hillcsv.zip)", true},
       {"--world-cities", "TXT", "GeoNames cities500.txt (with --countries)"},
       {"--countries", "JSON", "iso-codes iso_3166-1.json"},
       {"--world-admin1", "TXT", "GeoNames admin1CodesASCII.txt (region names)"},
       {"--codepoint", "ZIP", "Code-Point Open (codepo_gb.zip)"},
       {"--postcode-names", "TXT", "GeoNames GB postal file"},
       {"--geonames-gb", "ZIP", "GeoNames GB.zip: landscapes, waters, islands and named sites of Great Britain"},
       {"--national-parks", "GEOJSON", "the national parks' outlines (ONS)"}},
      "",
      "",
      places};
  Command heritageRow{"heritage",
                      {{"--hillforts", "CSV", "", true},
                       {"--cadw-attributes", "JSON", "Cadw's scheduled monuments (with --cadw-points)"},
                       {"--cadw-points", "CSV", ""},
                       {"--cadw-wikidata", "JSON", "English Wikidata labels of Cadw's monuments"}},
                      "",
                      "",
                      heritage};
  // The shared options are added while both rows are still local, before they are moved into the
  // table.
  for (Command* c : {&placesRow, &heritageRow})
    c->options.insert(c->options.end(), indexOptions.begin(), indexOptions.end());
  table.push_back(std::move(placesRow));
  table.push_back(std::move(heritageRow));
  table.push_back(
      {"highdetail",
       {{"--index", "SURVEY-INDEX.geojson", "the survey index; without one, no set has footprints"},
        {"--out", "FILE", "the high-detail sets' survey footprints for the page (hd/survey-rasters.js)", true}},
       "",
       "",
       [](const corvane::data::Arguments& a) {
         // The lambda hands over only the option values and returns the runner's exit status
         // unchanged.
         return corvane::data::runHighDetailCommand(a.get("--index"), a.get("--out"), say);
       }});
  table.push_back(
      {"history",
       {{"--pack", "PACK.json", "the sheets: georeferenced scans with their frames (with --tiles)"},
        {"--tiles", "DIR", "where the PNG tiles, manifest.json and index.json are written"},
        {"--page", "FILE", "the page's data record (history/history-pack-data.js); without a pack it is empty", true}},
       "",
       "",
       [](const corvane::data::Arguments& a) {
         // With no --pack, runHistoryCommand is given an empty pack path; the help text says the
         // page record is then written empty.
         return corvane::data::runHistoryCommand(a.get("--pack"), a.get("--tiles"), a.get("--page"), say);
       }});
  return table;
}

}  // namespace

// The command table is built fresh on each run and handed whole to runCommandLine with the raw
// arguments.
int main(int argc, char** argv) { return corvane::data::runCommandLine(argc, argv, commands()); }
