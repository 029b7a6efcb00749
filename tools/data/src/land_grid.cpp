/*
 * Loads a one-band, north-up land raster through GDAL, one byte per cell. It blanks an excluded
 * box and grows land by whole rings of cells; land() then answers point queries with one cell
 * lookup. clip and metresOnLand share walk, which cuts each segment into steps of a tenth of the
 * smaller cell side. It classifies each step by the cell under its midpoint, so the two methods
 * agree on where a line is on land.
 */
#include "land_grid.h"

#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace corvane::data {

// This is the haversine formula. The min keeps rounding from pushing the root past 1, where asin
// is undefined. Worked example: one degree of latitude gives 2π·6371008.8/360 ≈ 111195 m.
double metresBetween(const LonLat& a, const LonLat& b) {
  constexpr double kRadius = 6371008.8, kRad = M_PI / 180;
  double dLat = (b.second - a.second) * kRad, dLon = (b.first - a.first) * kRad;
  double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
             std::cos(a.second * kRad) * std::cos(b.second * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2 * kRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

LandGrid LandGrid::read(const std::string& path, int grow, const std::vector<double>& exclude) {
  GDALAllRegister();
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!ds) throw std::runtime_error(path + ": not a readable land grid");
  LandGrid g;
  double t[6];
  g.width_ = GDALGetRasterXSize(ds);
  g.height_ = GDALGetRasterYSize(ds);
  // land() relies on zero rotation terms, a positive column width and a negative row height when
  // it turns a position into a row and column.
  bool ok = GDALGetRasterCount(ds) >= 1 && GDALGetGeoTransform(ds, t) == CE_None && t[2] == 0 && t[4] == 0 &&
            t[1] > 0 && t[5] < 0 && g.width_ > 0 && g.height_ > 0;
  if (ok) {
    g.west_ = t[0], g.dx_ = t[1], g.north_ = t[3], g.dy_ = t[5];
    g.cells_.resize(size_t(g.width_) * g.height_);
    ok = GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, g.width_, g.height_, g.cells_.data(), g.width_,
                      g.height_, GDT_Byte, 0, 0) == CE_None;
  }
  GDALClose(ds);
  if (!ok) throw std::runtime_error(path + ": not a north-up land grid of one band");

  if (exclude.size() == 4) {
    for (int r = 0; r < g.height_; ++r)
      for (int c = 0; c < g.width_; ++c) {
        // Each cell is tested by its centre, which must lie strictly inside the box, so a cell
        // centred on an edge keeps its land.
        double lon = g.west_ + (c + 0.5) * g.dx_, lat = g.north_ + (r + 0.5) * g.dy_;
        if (lon > exclude[0] && lon < exclude[2] && lat > exclude[1] && lat < exclude[3])
          g.cells_[size_t(r) * g.width_ + c] = 0;
      }
  }
  // Grow the land one ring of cells at a time (8 neighbours).
  for (int step = 0; step < grow; ++step) {
    // Each step reads the previous cells and writes into a copy, so land spreads exactly one ring
    // per step. With grow 2, a lone land cell becomes a 5 by 5 block.
    std::vector<uint8_t> grown = g.cells_;
    for (int r = 0; r < g.height_; ++r)
      for (int c = 0; c < g.width_; ++c) {
        if (g.cells_[size_t(r) * g.width_ + c]) continue;
        for (int dr = -1; dr <= 1 && !grown[size_t(r) * g.width_ + c]; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            int rr = r + dr, cc = c + dc;
            if (rr >= 0 && rr < g.height_ && cc >= 0 && cc < g.width_ && g.cells_[size_t(rr) * g.width_ + cc]) {
              grown[size_t(r) * g.width_ + c] = 1;
              break;
            }
          }
      }
    g.cells_.swap(grown);
  }
  return g;
}

bool LandGrid::land(double lon, double lat) const {
  // Because dy_ is negative, r is positive south of the north edge. Positions off the grid count
  // as sea.
  double c = std::floor((lon - west_) / dx_), r = std::floor((lat - north_) / dy_);
  if (c < 0 || r < 0 || c >= width_ || r >= height_) return false;
  return cells_[size_t(r) * width_ + size_t(c)] != 0;
}

namespace {

// Calls visit(from, to, onLand) for steps of at most a tenth of a cell along the line.
template <typename Visit>
void walk(const LandGrid& grid, const Polyline& line, double cell, Visit visit) {
  const double step = cell / 10;
  for (size_t i = 1; i < line.size(); ++i) {
    const LonLat& a = line[i - 1];
    const LonLat& b = line[i];
    double span = std::max(std::fabs(b.first - a.first), std::fabs(b.second - a.second));
    // The larger degree span sets the count. A 0.0035° segment on 0.001° cells has a step of
    // 0.0001° and n = 35; a zero-length segment still makes one step.
    int n = std::max(1, int(std::ceil(span / step)));
    LonLat from = a;
    for (int k = 1; k <= n; ++k) {
      double f = double(k) / n;
      // The last step ends exactly on b, so the next segment starts where this one ended.
      LonLat to = k == n ? b : LonLat{a.first + (b.first - a.first) * f, a.second + (b.second - a.second) * f};
      LonLat mid{(from.first + to.first) / 2, (from.second + to.second) / 2};
      visit(from, to, grid.land(mid.first, mid.second), k == n);
      from = to;
    }
  }
}

}  // namespace

std::vector<Polyline> LandGrid::clip(const Polyline& line) const {
  std::vector<Polyline> runs;
  Polyline run;
  LonLat end;
  auto close = [&] {
    // `end` is the far point of the last step on land. Appending it makes a run stop at the cut
    // rather than at the previous vertex. Runs left with fewer than two points are dropped.
    if (!run.empty() && run.back() != end) run.push_back(end);
    if (run.size() >= 2) runs.push_back(run);
    run.clear();
  };
  walk(*this, line, std::min(dx_, -dy_), [&](const LonLat& from, const LonLat& to, bool onLand, bool vertex) {
    if (!onLand) return close();
    if (run.empty()) run.push_back(from);
    // Inner steps lie on the straight segment: only its vertices and the cut ends are kept.
    if (vertex) run.push_back(to);
    end = to;
  });
  close();
  return runs;
}

double LandGrid::metresOnLand(const Polyline& line) const {
  double metres = 0;
  walk(*this, line, std::min(dx_, -dy_), [&](const LonLat& from, const LonLat& to, bool onLand, bool) {
    // Only steps whose midpoint is on land add their great-circle length.
    if (onLand) metres += metresBetween(from, to);
  });
  return metres;
}

}  // namespace corvane::data
