// The page scripts the builder writes: ring-set modules, the outline table, France's tile rows.
#pragma once

#include "ring_set.h"
#include "tile_rows.h"

#include <string>
#include <utility>
#include <vector>

namespace corvane::data {

struct RingSetScript {
  std::string global;     // data record, e.g. US_LOWER48
  std::string predicate;  // page function, e.g. inUSLower48
  bool indexed = true;    // per-ring boxes computed at load
  int decimals = 4;
  std::vector<std::string> about;  // header comment: what the outline is and where it came from
};

// The module defines the set through CVRingSet.define, its rings packed (see packedRing).
std::string ringSetScript(const RingSetScript& script, const RingSet& set);

// One ring as the page's packed text, in lines of at most `pointsPerLine` points: whole units of
// 10^-decimals degrees, the first point as it is and then differences, each number zigzag-coded
// in five-bit groups, low first, one URL-safe Base64 character per group (32 added while more follow).
std::vector<std::string> packedRing(const std::vector<double>& ring, int decimals, size_t pointsPerLine);

// CV_OUTLINES: name -> rings, for clipping tiles.
std::string outlinesScript(const std::vector<std::string>& about,
                           const std::vector<std::pair<std::string, RingSet>>& outlines, int decimals);

// CVFranceCoverage: zoom-10 rows of column ranges and the tile test over them.
std::string franceCoverageScript(const std::vector<std::string>& about, const TileRows& rows);

}  // namespace corvane::data
