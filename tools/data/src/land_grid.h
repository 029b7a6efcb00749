// A land/sea grid of Great Britain, read from a raster whose non-zero cells are land (made by
// GMT's grdlandmask from the full-resolution GSHHG shoreline, about 100 m), and what the roads
// builder asks of it: the runs of a line that lie on land, and a line's length on land.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvane::data {

using LonLat = std::pair<double, double>;
using Polyline = std::vector<LonLat>;

class LandGrid {
 public:
  // `grow` cells of sea next to land count as land, so a road along the shore is not cut
  // where the grid's cells straddle the shoreline. `exclude` ([west, south, east, north])
  // is a box whose land does not count (the island of Ireland).
  static LandGrid read(const std::string& path, int grow, const std::vector<double>& exclude);

  bool land(double lon, double lat) const;
  // The runs of `line` on land, cut where it leaves the land, to a tenth of a cell.
  std::vector<Polyline> clip(const Polyline& line) const;
  // Metres of `line` on land, to a tenth of a cell.
  double metresOnLand(const Polyline& line) const;

 private:
  int width_ = 0, height_ = 0;
  double west_ = 0, north_ = 0, dx_ = 0, dy_ = 0;  // dy_ is negative: rows run south
  std::vector<uint8_t> cells_;
};

// Great-circle metres between two positions (mean Earth radius).
double metresBetween(const LonLat& a, const LonLat& b);

}  // namespace corvane::data
