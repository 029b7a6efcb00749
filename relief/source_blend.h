// Where one elevation source ends (England's 1 m model at the borders and the coast, or a hole
// in it) the next fills in, and the two are eased into each other so the join shows no step.
#pragma once

#include "relief/elevation_grid.h"

namespace corvane::relief {

// Whether any pixel of the grid lacks elevation.
bool hasGaps(const ElevationGrid& grid);

// Fills the gaps of `primary` from `secondary` (same shape and rows), and within `bandMetres`
// of a gap moves primary's heights towards secondary's in proportion to the distance, so the
// two meet without a step. A pixel's result depends only on the ground within the band around
// it, so tiles whose grids reach the band beyond their own pixels join exactly.
void fillGaps(ElevationGrid& primary, const ElevationGrid& secondary, double bandMetres);

}  // namespace corvane::relief
