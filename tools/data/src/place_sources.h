// Readers of the place sources: OS Open Names, the Database of British and Irish Hills and the
// GeoNames world gazetteer, each adding records to the places/ name index.
#pragma once

#include "british_grid.h"
#include "name_index.h"
#include "source_counts.h"

#include <string>
#include <vector>

namespace corvane::data {

// A populated place on the British National Grid, for labelling postcode centres.
struct SettlementPoint {
  std::string name;
  std::string kind;  // place kind id
  double easting, northing;
};

// OS Open Names: the extract with a header row (one or more CSV members), or the official full
// download (Doc/OS_Open_Names_Header.csv and header-less Data/*.csv). Populated places become
// settlements; hills, waters, woods and landforms of the full download get their kinds.
SourceInfo readOpenNames(const std::string& path, const BritishGrid& grid, NameIndex& index, SourceCounts& counts,
                         std::vector<SettlementPoint>* settlements);

// The Database of British and Irish Hills (hillcsv.zip or its CSV): every named hill, Ireland,
// Man and the Channel Islands included.
SourceInfo readHills(const std::string& path, NameIndex& index, SourceCounts& counts);

// GeoNames cities500 (tab-separated), Great Britain left out (Northern Ireland kept). `admin1Path` (GeoNames
// admin1CodesASCII.txt) may be empty: areas are then the country alone, except US states.
// `countriesPath` is the iso-codes ISO 3166-1 JSON list.
SourceInfo readWorldCities(const std::string& path, const std::string& admin1Path, const std::string& countriesPath,
                           NameIndex& index, SourceCounts& counts);

// Lower-case two-letter postal abbreviation to lower-case full name, the 50 states and DC.
const std::vector<std::pair<std::string, std::string>>& usStates();

}  // namespace corvane::data
