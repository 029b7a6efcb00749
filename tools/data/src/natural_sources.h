// Landscapes, waters, islands and named sites of Great Britain from the GeoNames dump, and the
// national parks from the ONS outlines, added to the places/ name index after the settlements
// and hills (whose areas label them, and whose hills they do not repeat).
#pragma once

#include "name_index.h"
#include "source_counts.h"

#include <string>
#include <vector>

namespace corvane::data {

// `geonamesPath`: GB.zip or GB.txt (may be empty); `parksPath`: the national parks GeoJSON (may be
// empty). Returns the sources it read, in that order.
std::vector<SourceInfo> readNaturalFeatures(const std::string& geonamesPath, const std::string& parksPath,
                                            NameIndex& index, SourceCounts& geonamesCounts, SourceCounts& parkCounts);

// Other names from a GeoNames alternatenames field that a reader of the six languages may type:
// Latin script only, no codes or links, none repeating `main` or each other, at most `limit`.
std::vector<std::string> latinAlternates(const std::string& field, const std::string& main, std::size_t limit);

}  // namespace corvane::data
