/*
 * Lists the Web-Mercator tiles at one zoom that intersect a longitude/latitude outline. The
 * outline's bounding box gives a range of rows and columns. Each tile in that range is built as a
 * lon/lat rectangle and tested against a prepared copy of the outline.
 */
#include "tile_rows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::data {
namespace {

double tileLongitude(int x, int zoom) { return x / std::ldexp(1.0, zoom) * 360.0 - 180.0; }

double tileLatitude(int y, int zoom) {
  double n = std::numbers::pi * (1 - 2 * y / std::ldexp(1.0, zoom));
  return std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

// The clamp puts longitude 180 in the last column instead of column 2^zoom.
int tileColumn(double lng, int zoom) {
  int last = (1 << zoom) - 1;
  return std::clamp(static_cast<int>(std::floor((lng + 180.0) / 360.0 * std::ldexp(1.0, zoom))), 0, last);
}

int tileRow(double lat, int zoom) {
  int last = (1 << zoom) - 1;
  // The clamp keeps tan and 1/cos finite near the poles. Row numbers grow southward, so north
  // gives the first row.
  double phi = std::clamp(lat, -85.0511287798, 85.0511287798) * std::numbers::pi / 180.0;
  double y = (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2 * std::ldexp(1.0, zoom);
  return std::clamp(static_cast<int>(std::floor(y)), 0, last);
}

}  // namespace

TileRows tileRowsMeeting(const Geos& geos, const GEOSGeometry* lonLat, int zoom) {
  GEOSContextHandle_t h = geos.handle();
  TileRows rows;
  double west, south, east, north;
  if (GEOSisEmpty_r(h, lonLat) || !GEOSGeom_getXMin_r(h, lonLat, &west) || !GEOSGeom_getYMin_r(h, lonLat, &south) ||
      !GEOSGeom_getXMax_r(h, lonLat, &east) || !GEOSGeom_getYMax_r(h, lonLat, &north))
    return rows;
  const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, lonLat);
  if (!prepared) geos.fail("preparing the outline");
  for (int y = tileRow(north, zoom); y <= tileRow(south, zoom); ++y) {
    ColumnRanges ranges;
    for (int x = tileColumn(west, zoom); x <= tileColumn(east, zoom); ++x) {
      // Row y's north edge is the latitude of y and its south edge the latitude of y + 1.
      GeomPtr tile = own(geos,
                         GEOSGeom_createRectangle_r(h, tileLongitude(x, zoom), tileLatitude(y + 1, zoom),
                                                    tileLongitude(x + 1, zoom), tileLatitude(y, zoom)),
                         "building a tile");
      char meets = GEOSPreparedIntersects_r(h, prepared, tile.get());
      // 2 is GEOS's error result. The prepared geometry is destroyed before the failure is
      // reported.
      if (meets == 2) {
        GEOSPreparedGeom_destroy_r(h, prepared);
        geos.fail("testing a tile");
      }
      if (!meets) continue;
      // Adjacent columns extend the last range and a gap starts a new one, so hits at 3, 4 and 6
      // give (3,4),(6,6).
      if (!ranges.empty() && ranges.back().second == x - 1) ranges.back().second = x;
      else ranges.emplace_back(x, x);
    }
    if (!ranges.empty()) rows[y] = std::move(ranges);
  }
  GEOSPreparedGeom_destroy_r(h, prepared);
  return rows;
}

}  // namespace corvane::data
