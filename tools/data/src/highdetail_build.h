// The survey footprints of the high-detail relief sets: from a survey index (GeoJSON, one
// footprint a feature) to the page's raster lists (hd/survey-rasters.js).
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace corvane::data {

// Set ids the page's table knows; footprints of any other set are refused.
bool isHighDetailSet(const std::string& id);

// The raster lists keyed by set id, from a FeatureCollection whose features carry the
// properties set, id, survey_start, survey_end (year-month-day), resolution (metres) and
// optionally year, dates, date_basis, url and quality; each raster's bounds are the box
// around its footprint. Throws std::runtime_error naming the feature on a bad one.
nlohmann::json highDetailRasters(const nlohmann::json& index);

// The page module: window.CV_HD_RASTERS = { set id: [rasters] } (empty without an index).
std::string highDetailRastersScript(const nlohmann::json& rasters, const std::string& from);

// `corvane-data highdetail [--index FILE] --out FILE` (no index: no set has footprints); returns
// the exit status.
int runHighDetailCommand(const std::string& indexPath, const std::string& outPath,
                         const std::function<void(const std::string&)>& log);

}  // namespace corvane::data
