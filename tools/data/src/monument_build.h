// The scheduled-monument folders: England from the National Heritage List download, Wales
// from the Cadw WFS GeoJSON, both into the cell layout of monument_cells.h.
#pragma once

#include "monument_cells.h"

#include <filesystem>
#include <functional>
#include <string>

namespace corvane::data {

struct MonumentBuild {
  std::string source;         // the official download (Shapefile, zip or GeoJSON)
  std::filesystem::path out;  // the folder to write (monuments/ or monuments-wales/)
  std::string date;           // release date of the source, YYYY-MM-DD
  // Benchmark sets: copies of the source's monuments spread over this many cells of
  // England until there are this many monuments (0: the source as it is).
  size_t copiesTo = 0;
  size_t copyCells = 1864;
  std::function<void(const std::string&)> progress = [](const std::string&) {};
};

FolderSummary buildEnglandMonuments(const MonumentBuild& build);
FolderSummary buildWalesMonuments(const MonumentBuild& build);

// "7 November 2026" from "2026-11-07"; throws on any other form.
std::string longDate(const std::string& isoDate);

}  // namespace corvane::data
