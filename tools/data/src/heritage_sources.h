// Readers of the heritage-name sources: the Atlas of Hillforts of Britain and Ireland and Cadw's
// scheduled monuments of Wales, each adding records to the heritage/ name index.
#pragma once

#include "name_index.h"
#include "source_counts.h"

#include <string>

namespace corvane::data {

// hillforts.csv (atlas_number, record_id, name, longitude, latitude, interpretation, county).
SourceInfo readHillforts(const std::string& path, NameIndex& index, SourceCounts& counts);

// Cadw's attribute file (a WFS GetFeature answer of Cadw_SAM) joined on the trimmed SAM number
// to the centroid points CSV (SAMNumber, lon, lat); `wikidataPath` (may be empty), a Wikidata query
// result of Cadw numbers and item labels, gives the monuments their English names as other names.
SourceInfo readCadwMonuments(const std::string& attributesPath, const std::string& pointsPath,
                             const std::string& wikidataPath, NameIndex& index, SourceCounts& counts);

// The heritage kind id of a Cadw monument from its site type, broad class and period.
std::string cadwKind(const std::string& siteType, const std::string& broadClass, const std::string& period);

// A hillfort's names from the atlas's display name: "Aconbury Camp, Herefordshire (Aconbury Beacon)"
// with county Herefordshire gives {"Aconbury Camp", "Aconbury Beacon"}; empty when it has none.
std::vector<std::string> hillfortNames(const std::string& displayName, const std::string& county);

}  // namespace corvane::data
