// Postcode districts and sectors of places/pc/<area>.json: centres from every Code-Point Open unit
// that has a position, labelled with the nearest populated places (district names from the
// GeoNames postcode file when given).
#pragma once

#include "british_grid.h"
#include "name_index.h"
#include "place_sources.h"
#include "source_counts.h"

#include <string>
#include <vector>

namespace corvane::data {

struct PostcodeFiles {
  OrderedJson areas = OrderedJson::object();  // "ab" -> [districts, sectors, bytes]
  std::size_t bytes = 0;
  std::size_t districts = 0;
  std::size_t sectors = 0;
  std::string largestArea;
  std::size_t largestBytes = 0;
};

// A postcode split into outward code and inward code; false when the text is no full unit postcode.
bool splitUnitPostcode(const std::string& text, std::string& outward, std::string& inward);

// "AB10" < "AB9"? No: letters alphabetically, runs of digits as numbers ("B1" < "B2" < "B10").
bool naturalLess(const std::string& a, const std::string& b);

// Reads Code-Point Open (the official zip: Data/CSV/<area>.csv, header-less) and, when
// `geonamesPath` is not empty, the GeoNames GB postal file; writes <root>/pc/<area>.json.
PostcodeFiles buildPostcodes(const std::string& codePointPath, const std::string& geonamesPath, const BritishGrid& grid,
                             const std::vector<SettlementPoint>& settlements, const std::string& rootDir,
                             SourceCounts& unitCounts, SourceCounts& nameCounts, std::vector<SourceInfo>& sources);

}  // namespace corvane::data
