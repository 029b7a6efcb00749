// The cell layout of the monument folders: an index and one file per 0.1° cell, each monument
// written into every cell whose square, grown by the pad, meets the monument's box.
#pragma once

#include "british_grid.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::data {

constexpr double kMonumentCell = 0.1;
constexpr double kMonumentPad = 0.0015;

using LonLatRing = std::vector<LonLat>;         // closed: first point repeated last
using LonLatPolygon = std::vector<LonLatRing>;  // outline, then holes

struct Monument {
  nlohmann::json entry;  // list entry number, or "cadw:" text
  std::string name;
  std::vector<LonLatPolygon> polygons;
  bool fullPrecision = false;  // written with every digit instead of the folder's decimals
};

struct CellKey {
  int x, y;
  auto operator<=>(const CellKey&) const = default;
};

// The cells whose square, grown by `pad` on every side, meets the box (edges touching count).
std::vector<CellKey> cellsMeeting(double west, double south, double east, double north, double cell = kMonumentCell,
                                  double pad = kMonumentPad);

std::string cellName(const CellKey& key);

struct MonumentFolder {
  std::string date;
  int decimals = 5;
  nlohmann::ordered_json extra;  // index fields after `cells`, in order
};

struct FolderSummary {
  size_t monuments = 0, records = 0, cells = 0, bytes = 0;
};

// Writes index.json and the cell files into `dir` (emptied of earlier .json files first).
// Monuments are written in entry order; cells in x, then y order.
FolderSummary writeMonumentFolder(const std::filesystem::path& dir, const MonumentFolder& folder,
                                  std::vector<Monument> monuments);

// A ring's points rounded to `decimals` without repeats, closed; fewer than 4 points means the
// ring collapsed and an empty ring is returned.
LonLatRing roundedRing(const LonLatRing& ring, int decimals);

// Outlines anticlockwise and holes clockwise (the GeoJSON rule), whatever the source's habit
// (Shapefiles store outlines clockwise), so the files do not depend on the download's format.
void orientRings(LonLatPolygon& polygon);

}  // namespace corvane::data
