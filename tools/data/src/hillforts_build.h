// heat/hillforts.geojson from the Atlas of Hillforts of Britain and Ireland (CSV).
#pragma once

#include <filesystem>
#include <string>

namespace corvane::data {

struct HillfortBuild {
  std::string source;  // our point list, or the atlas's full export
  std::filesystem::path out;
  std::string snapshot;       // YYYY-MM-DD
  std::string sourceAddress;  // where the copy came from
};

struct HillfortSummary {
  size_t features = 0, withStatus = 0, bytes = 0;
};

// Two layouts are read, told apart by their header:
//  - the point list: atlas_number, record_id, name, longitude, latitude, interpretation, county
//    (interpretation may be empty: the status is then unknown);
//  - the atlas's full export: Main_Atlas_Number, Main_Country_Code, Main_Display_Name,
//    Location_Longitude, Location_Latitude, Status_Interpretation_Reliability.
// Stops at the first row it cannot read, naming the file, the line and the reason.
HillfortSummary buildHillforts(const HillfortBuild& build);

}  // namespace corvane::data
