// Density cells of recorded heritage: distinct records per 1 km square of the British National
// Grid, squares with fewer than five left out, written as square centres with counts.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace corvane::data {

constexpr int kDensityThreshold = 5;

enum class DensityKind {
  EnglandDesignations,  // National Heritage List for England scheduled monuments (ListEntry)
  WalesSites,           // NMRW terrestrial sites from the Welsh Government WFS (nprn)
};

struct DensityBuild {
  DensityKind kind = DensityKind::EnglandDesignations;
  std::string source;
  std::filesystem::path out;  // heat/monuments-en.json or heat/sites-wales.json
  std::string snapshot;       // build date, YYYY-MM-DD
  std::function<void(const std::string&)> progress = [](const std::string&) {};
};

struct DensitySummary {
  size_t records = 0, excluded = 0, cells = 0, bytes = 0;
};

DensitySummary buildDensity(const DensityBuild& build);

}  // namespace corvane::data
