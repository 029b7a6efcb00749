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
#include <map>
#include <set>

namespace corvane::data {
namespace {

const std::set<std::string> kCommands = {"hillforts", "roman-roads", "swiss-years", "monuments", "monuments-wales", "density"};

// Options of the form --name VALUE; every one a command accepts must be named in `allowed`.
std::map<std::string, std::string> options(int argc, char** argv, const std::set<std::string>& allowed) {
    std::map<std::string, std::string> out;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!allowed.count(arg)) throw std::invalid_argument("unknown option " + arg);
        if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
        out[arg] = argv[++i];
    }
    return out;
}

std::string need(const std::map<std::string, std::string>& o, const std::string& name) {
    auto it = o.find(name);
    if (it == o.end() || it->second.empty()) throw std::invalid_argument(name + " is required");
    return it->second;
}

size_t count(const std::map<std::string, std::string>& o, const std::string& name, size_t fallback) {
    auto it = o.find(name);
    if (it == o.end()) return fallback;
    char* end = nullptr;
    unsigned long long value = std::strtoull(it->second.c_str(), &end, 10);
    if (it->second.empty() || *end || it->second[0] == '-') throw std::invalid_argument(name + " needs a whole number");
    return size_t(value);
}

void say(const std::string& line) { std::cerr << "corvane-data: " << line << "\n"; }

int run(const std::string& command, int argc, char** argv) {
    if (command == "hillforts") {
        auto o = options(argc, argv, {"--source", "--out", "--snapshot", "--source-address"});
        HillfortSummary s = buildHillforts({need(o, "--source"), need(o, "--out"), need(o, "--snapshot"), need(o, "--source-address")});
        say("hillforts: " + std::to_string(s.features) + " features (" + std::to_string(s.withStatus) + " with a status), " +
            std::to_string(s.bytes) + " bytes");
    } else if (command == "roman-roads") {
        auto o = options(argc, argv, {"--source", "--land", "--out", "--snapshot"});
        RomanRoadSummary s = buildRomanRoads({need(o, "--source"), need(o, "--land"), need(o, "--out"), need(o, "--snapshot")});
        char loss[160];
        std::snprintf(loss, sizeof loss, "%.1f km of road on land, %.1f km of it kept (%.0f m cut on land)",
                      s.sourceOnLand / 1000, s.keptOnLand / 1000, std::max(0.0, s.sourceOnLand - s.keptOnLand));
        say("roman roads: " + std::to_string(s.read) + " read, " + std::to_string(s.features) + " written (" +
            std::to_string(s.multiLines) + " split by the coast), " + std::to_string(s.dropped) + " off the land, " +
            std::to_string(s.bytes) + " bytes; " + loss);
    } else if (command == "swiss-years") {
        auto o = options(argc, argv, {"--capabilities", "--out", "--snapshot"});
        size_t bytes = buildSwissYears({o.count("--capabilities") ? o["--capabilities"] : "", need(o, "--out"), need(o, "--snapshot")});
        say("swiss years: " + std::to_string(bytes) + " bytes");
    } else if (command == "monuments" || command == "monuments-wales") {
        auto o = options(argc, argv, {"--source", "--out", "--date", "--copies", "--copy-cells"});
        MonumentBuild build{need(o, "--source"), need(o, "--out"), need(o, "--date"), count(o, "--copies", 0), count(o, "--copy-cells", 1864), say};
        if (command == "monuments-wales" && build.copiesTo) throw std::invalid_argument("--copies is for the England folder");
        FolderSummary s = command == "monuments" ? buildEnglandMonuments(build) : buildWalesMonuments(build);
        say(command + ": " + std::to_string(s.monuments) + " monuments, " + std::to_string(s.records) + " records in " +
            std::to_string(s.cells) + " cells, " + std::to_string(s.bytes) + " bytes");
    } else {
        auto o = options(argc, argv, {"--kind", "--source", "--out", "--snapshot"});
        std::string kind = need(o, "--kind");
        if (kind != "england" && kind != "wales") throw std::invalid_argument("--kind is england or wales");
        DensitySummary s = buildDensity({kind == "england" ? DensityKind::EnglandDesignations : DensityKind::WalesSites,
                                         need(o, "--source"), need(o, "--out"), need(o, "--snapshot"), say});
        say("density: " + std::to_string(s.records) + " records (" + std::to_string(s.excluded) + " left out), " +
            std::to_string(s.cells) + " cells kept, " + std::to_string(s.bytes) + " bytes");
    }
    return 0;
}

}  // namespace

bool isHeritageCommand(const std::string& name) { return kCommands.count(name) > 0; }

void heritageUsage(std::ostream& out) {
    out << "       corvane-data hillforts --source CSV --out FILE --snapshot DATE --source-address URL\n"
           "       corvane-data roman-roads --source GEOJSON --land GRID --out FILE --snapshot DATE\n"
           "       corvane-data swiss-years [--capabilities WMTS.xml] --out FILE --snapshot DATE\n"
           "       corvane-data monuments --source NHLE --out DIR --date DATE [--copies N [--copy-cells K]]\n"
           "       corvane-data monuments-wales --source CADW.geojson --out DIR --date DATE\n"
           "       corvane-data density --kind england|wales --source FILE --out FILE --snapshot DATE\n"
           "\n"
           "  NHLE, CADW, FILE sources: Shapefile (or its .zip) or GeoJSON, in EPSG:27700 or WGS84.\n"
           "  --copies N spreads copies of the source's monuments over K cells of England (benchmarks).\n";
}

int runHeritageCommand(int argc, char** argv) {
    try {
        return run(argv[0], argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "corvane-data " << argv[0] << ": " << e.what() << "\n";
        heritageUsage(std::cerr);
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "corvane-data " << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace corvane::data
