/*
 * Builds the heritage rows of the command table. Each row pairs a sub-command name and its options
 * with a lambda that reads the options, calls one builder and reports the builder's summary
 * through say. Exceptions from a builder or from count pass straight out of the lambda. monuments
 * and monuments-wales share one handler that is told which command it runs.
 */
#include "heritage_commands.h"

#include "density_build.h"
#include "hillforts_build.h"
#include "monument_build.h"
#include "roman_roads_build.h"
#include "swiss_years_build.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace corvane::data {
namespace {

// Returns fallback when the option is absent. An empty value, characters after the digits or a
// leading '-' throw: "12" gives 12, while "12x" and "-3" fail.
size_t count(const Arguments& args, const std::string& name, size_t fallback) {
  if (!args.has(name)) return fallback;
  const std::string text = args.get(name);
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || *end || text[0] == '-') throw std::invalid_argument(name + " needs a whole number");
  return size_t(value);
}

// Every progress and summary line goes to standard error with the tool's prefix, so standard
// output stays untouched.
void say(const std::string& line) { std::cerr << "corvane-data: " << line << "\n"; }

const std::string kSources =
    "  NHLE, CADW, FILE sources: Shapefile (or its .zip) or GeoJSON, in EPSG:27700 or WGS84.\n";

int monuments(const std::string& command, const Arguments& a) {
  // MonumentBuild is filled positionally. When the options are absent, the copy count defaults to
  // 0 and the copy cells to 1864.
  MonumentBuild build{
      a.get("--source"), a.get("--out"), a.get("--date"), count(a, "--copies", 0), count(a, "--copy-cells", 1864), say};
  // monuments-wales rejects a non-zero --copies before anything is read.
  if (command == "monuments-wales" && build.copiesTo) throw std::invalid_argument("--copies is for the England folder");
  // The command name alone picks the England or the Wales builder. Both return a FolderSummary.
  FolderSummary s = command == "monuments" ? buildEnglandMonuments(build) : buildWalesMonuments(build);
  say(command + ": " + std::to_string(s.monuments) + " monuments, " + std::to_string(s.records) + " records in " +
      std::to_string(s.cells) + " cells, " + std::to_string(s.bytes) + " bytes");
  return 0;
}

}  // namespace

std::vector<Command> heritageCommands() {
  return {
      {"hillforts",
       {{"--source", "CSV", "", true},
        {"--out", "FILE", "", true},
        {"--snapshot", "DATE", "", true},
        {"--source-address", "URL", "", true}},
       "",
       "",
       [](const Arguments& a) {
         // The options go positionally into the builder's settings. No progress callback is passed
         // here, unlike density and monuments.
         HillfortSummary s =
             buildHillforts({a.get("--source"), a.get("--out"), a.get("--snapshot"), a.get("--source-address")});
         say("hillforts: " + std::to_string(s.features) + " features (" + std::to_string(s.withStatus) +
             " with a status), " + std::to_string(s.bytes) + " bytes");
         return 0;
       }},
      {"roman-roads",
       {{"--source", "GEOJSON", "", true},
        {"--land", "GRID", "", true},
        {"--out", "FILE", "", true},
        {"--snapshot", "DATE", "", true}},
       "",
       "",
       [](const Arguments& a) {
         RomanRoadSummary s =
             buildRomanRoads({a.get("--source"), a.get("--land"), a.get("--out"), a.get("--snapshot")});
         // Lengths arrive in metres and are printed in km. The cut is clamped at zero, so a kept
         // length above the source prints 0 m. Example: source 12345 m and kept 12000 m print 12.3
         // km, 12.0 km and 345 m cut. snprintf truncates to the 160-byte buffer.
         char loss[160];
         std::snprintf(loss, sizeof loss, "%.1f km of road on land, %.1f km of it kept (%.0f m cut on land)",
                       s.sourceOnLand / 1000, s.keptOnLand / 1000, std::max(0.0, s.sourceOnLand - s.keptOnLand));
         say("roman roads: " + std::to_string(s.read) + " read, " + std::to_string(s.features) + " written (" +
             std::to_string(s.multiLines) + " split by the coast), " + std::to_string(s.dropped) + " off the land, " +
             std::to_string(s.bytes) + " bytes; " + loss);
         return 0;
       }},
      {"swiss-years",
       {{"--capabilities", "WMTS.xml", ""}, {"--out", "FILE", "", true}, {"--snapshot", "DATE", "", true}},
       "",
       "",
       [](const Arguments& a) {
         // buildSwissYears reports only the byte count it wrote.
         size_t bytes = buildSwissYears({a.get("--capabilities"), a.get("--out"), a.get("--snapshot")});
         say("swiss years: " + std::to_string(bytes) + " bytes");
         return 0;
       }},
      {"monuments",
       {{"--source", "NHLE", "", true},
        {"--out", "DIR", "", true},
        {"--date", "DATE", "", true},
        {"--copies", "N", "spreads copies of the source's monuments over K cells of England (benchmarks)"},
        {"--copy-cells", "K", ""}},
       "",
       kSources,
       [](const Arguments& a) { return monuments("monuments", a); }},
      {"monuments-wales",
       {{"--source", "CADW.geojson", "", true}, {"--out", "DIR", "", true}, {"--date", "DATE", "", true}},
       "",
       "",
       [](const Arguments& a) { return monuments("monuments-wales", a); }},
      {"density",
       {{"--kind", "england|wales", "", true},
        {"--source", "FILE", "", true},
        {"--out", "FILE", "", true},
        {"--snapshot", "DATE", "", true}},
       "",
       "",
       [](const Arguments& a) {
         const std::string kind = a.get("--kind");
         // Checked here because the ternary below would turn any other value into WalesSites.
         if (kind != "england" && kind != "wales") throw std::invalid_argument("--kind is england or wales");
         // say is passed as the progress callback, so buildDensity's reading step appears in the
         // same stream as this summary.
         DensitySummary s =
             buildDensity({kind == "england" ? DensityKind::EnglandDesignations : DensityKind::WalesSites,
                           a.get("--source"), a.get("--out"), a.get("--snapshot"), say});
         say("density: " + std::to_string(s.records) + " records (" + std::to_string(s.excluded) + " left out), " +
             std::to_string(s.cells) + " cells kept, " + std::to_string(s.bytes) + " bytes");
         return 0;
       }},
  };
}

}  // namespace corvane::data
