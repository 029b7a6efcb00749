// The tiles of one zoom level that meet an outline, as column ranges per row.
#pragma once

#include "geos_context.h"

#include <map>
#include <utility>
#include <vector>

namespace corvane::data {

using ColumnRanges = std::vector<std::pair<int, int>>;  // inclusive [first, last], ascending
using TileRows = std::map<int, ColumnRanges>;

// Web-Mercator XYZ tiles (origin top left) at `zoom` that share any point with the outline.
TileRows tileRowsMeeting(const Geos& geos, const GEOSGeometry* lonLat, int zoom);

}  // namespace corvane::data
