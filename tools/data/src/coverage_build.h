// Builds every coverage module of the page from the open sources.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace corvane::data {

struct CoverageSources {
  std::string countries;      // world-atlas countries-10m.json (Natural Earth 1:10m)
  std::string usStates;       // us-atlas states-10m.json (US Census)
  std::string franceOutline;  // metropolitan France, GeoJSON (IGN Admin Express)
};

// Names of the modules this builder writes, in page load order.
const std::vector<std::string>& coverageModuleNames();

// Writes <outDir>/<name>.js for every module in `only` (all when empty).
// `progress` receives one line per step.
void buildCoverage(const CoverageSources& sources, const std::string& outDir, const std::set<std::string>& only,
                   const std::function<void(const std::string&)>& progress);

}  // namespace corvane::data
