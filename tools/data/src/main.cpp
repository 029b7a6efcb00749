// corvane-data: builds the page's coverage outlines, France's tile rows, the heritage data
// files and the search indexes (places/, heritage/) from open datasets.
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

void usage(std::ostream& out) {
    out << "usage: corvane-data coverage --countries FILE --us-states FILE --france FILE --out DIR [MODULE...]\n"
           "\n"
           "  --countries FILE  world-atlas countries-10m.json (Natural Earth 1:10m countries)\n"
           "  --us-states FILE  us-atlas states-10m.json\n"
           "  --france FILE     metropolitan France outline (GeoJSON)\n"
           "  --out DIR         where the page modules are written (web/coverage/data/)\n"
           "  MODULE            build only these (default: all):";
    for (const std::string& name : corvane::data::coverageModuleNames()) out << " " << name;
    out << "\n\n";
    corvane::data::heritageUsage(out);
    out << "\n"
           "usage: corvane-data places --open-names ZIP --hills ZIP [--world-cities TXT --countries JSON\n"
           "                           [--world-admin1 TXT]] [--codepoint ZIP [--postcode-names TXT]]\n"
           "                           [--geonames-gb ZIP] [--national-parks GEOJSON]\n"
           "                           --out DIR [--built DATE] [--shard-limit BYTES]\n"
           "  --open-names   OS Open Names: the populated-places extract or the official full download\n"
           "  --hills        Database of British and Irish Hills (hillcsv.zip)\n"
           "  --world-cities GeoNames cities500.txt; --countries iso-codes iso_3166-1.json;\n"
           "                 --world-admin1 GeoNames admin1CodesASCII.txt (region names)\n"
           "  --codepoint    Code-Point Open (codepo_gb.zip); --postcode-names GeoNames GB postal file\n"
           "  --geonames-gb  GeoNames GB.zip: landscapes, waters, islands and named sites of Great Britain\n"
           "  --national-parks  the national parks' outlines (ONS GeoJSON)\n"
           "\n"
           "usage: corvane-data heritage --hillforts CSV [--cadw-attributes JSON --cadw-points CSV\n"
           "                             [--cadw-wikidata JSON]]\n"
           "                             --out DIR [--built DATE] [--shard-limit BYTES]\n"
           "\n"
           "usage: corvane-data highdetail [--index SURVEY-INDEX.geojson] --out FILE\n"
           "  the high-detail sets' survey footprints for the page (hd/survey-rasters.js);\n"
           "  without an index, no set has footprints\n"
           "\n"
           "usage: corvane-data history [--pack PACK.json --tiles DIR] --page FILE\n"
           "  the historic map pack from georeferenced scans: warped to Web Mercator, cut to each sheet's\n"
           "  frame, merged in sheet order, PNG tiles, manifest.json and index.json in DIR, and the page's\n"
           "  data record (history/history-pack-data.js); without a pack, the record is empty\n";
}

using Options = std::vector<std::pair<std::string, std::string*>>;

// Reads "--name value" pairs into the given strings; false (after a message) on anything else.
bool readOptions(int argc, char** argv, const Options& options) {
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto it = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.first == arg; });
        if (it == options.end()) {
            std::cerr << "corvane-data: unknown option " << arg << "\n";
            return false;
        }
        if (i + 1 >= argc) {
            std::cerr << "corvane-data: " << arg << " needs a value\n";
            return false;
        }
        *it->second = argv[++i];
    }
    return true;
}

int indexCommand(const std::string& command, int argc, char** argv) {
    corvane::data::PlacesInputs places;
    corvane::data::HeritageInputs heritage;
    std::string out, built, limit;
    Options options = {{"--out", &out}, {"--built", &built}, {"--shard-limit", &limit}};
    if (command == "places")
        options.insert(options.end(), {{"--open-names", &places.openNames},
                                       {"--hills", &places.hills},
                                       {"--world-cities", &places.worldCities},
                                       {"--world-admin1", &places.worldAdmin1},
                                       {"--countries", &places.countries},
                                       {"--codepoint", &places.codePoint},
                                       {"--postcode-names", &places.postcodeNames},
                                       {"--geonames-gb", &places.geonamesGB},
                                       {"--national-parks", &places.nationalParks}});
    else
        options.insert(options.end(), {{"--hillforts", &heritage.hillforts},
                                       {"--cadw-attributes", &heritage.cadwAttributes},
                                       {"--cadw-points", &heritage.cadwPoints},
                                       {"--cadw-wikidata", &heritage.cadwWikidata}});
    bool ok = readOptions(argc, argv, options) && !out.empty();
    if (command == "places")
        ok = ok && !places.openNames.empty() && !places.hills.empty() &&
             (places.worldCities.empty() || !places.countries.empty());
    else
        ok = ok && !heritage.hillforts.empty() && heritage.cadwAttributes.empty() == heritage.cadwPoints.empty();
    std::size_t shardLimit = corvane::data::kShardLimit;
    if (ok && !limit.empty()) {
        char* end = nullptr;
        shardLimit = std::strtoul(limit.c_str(), &end, 10);
        ok = *end == 0 && shardLimit >= 100;
    }
    if (!ok) {
        usage(std::cerr);
        return 2;
    }
    auto log = [](const std::string& line) { std::cerr << "corvane-data: " << line << "\n"; };
    try {
        if (command == "places") corvane::data::buildPlacesIndex(places, out, built, shardLimit, log);
        else corvane::data::buildHeritageIndex(heritage, out, built, shardLimit, log);
    } catch (const std::exception& e) {
        std::cerr << "corvane-data: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(std::cout);
        return 0;
    }
    if (argc >= 2 && !std::strcmp(argv[1], "highdetail"))
        return corvane::data::runHighDetailCommand(argc - 1, argv + 1,
                                                   [](const std::string& line) { std::cerr << "corvane-data: " << line << "\n"; });
    if (argc >= 2 && !std::strcmp(argv[1], "history"))
        return corvane::data::runHistoryCommand(argc - 1, argv + 1,
                                                [](const std::string& line) { std::cerr << "corvane-data: " << line << "\n"; });
    if (argc >= 2 && corvane::data::isHeritageCommand(argv[1])) return corvane::data::runHeritageCommand(argc - 1, argv + 1);
    if (argc >= 2 && (!std::strcmp(argv[1], "places") || !std::strcmp(argv[1], "heritage")))
        return indexCommand(argv[1], argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "coverage") != 0) {
        usage(std::cerr);
        return 2;
    }
    corvane::data::CoverageSources sources;
    std::string outDir;
    std::set<std::string> only;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::cerr << "corvane-data: " << arg << " needs a value\n";
                std::exit(2);
            }
            into = argv[++i];
        };
        if (arg == "--countries") value(sources.countries);
        else if (arg == "--us-states") value(sources.usStates);
        else if (arg == "--france") value(sources.franceOutline);
        else if (arg == "--out") value(outDir);
        else if (arg.starts_with("-")) {
            std::cerr << "corvane-data: unknown option " << arg << "\n";
            usage(std::cerr);
            return 2;
        } else only.insert(arg);
    }
    if (outDir.empty() || sources.countries.empty() || sources.usStates.empty() || sources.franceOutline.empty()) {
        usage(std::cerr);
        return 2;
    }
    try {
        corvane::data::buildCoverage(sources, outDir, only, [](const std::string& line) { std::cerr << "corvane-data: " << line << "\n"; });
    } catch (const std::exception& e) {
        std::cerr << "corvane-data: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
