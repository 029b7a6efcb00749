// corvane-data: builds the page's coverage outlines, France's tile rows and the heritage data
// files from open datasets.
#include "coverage_build.h"
#include "heritage_commands.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <set>
#include <string>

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
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(std::cout);
        return 0;
    }
    if (argc >= 2 && corvane::data::isHeritageCommand(argv[1])) return corvane::data::runHeritageCommand(argc - 1, argv + 1);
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
