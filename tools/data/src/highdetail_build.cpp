/*
 * Turns a GeoJSON survey index into the page's lists of high-detail relief rasters, keyed by set
 * id, and writes them as a script that assigns window.CV_HD_RASTERS. highDetailRasters checks each
 * feature in turn, grows a Box over every position of its footprint and builds one raster object
 * from its properties, then sorts each set by id and rejects repeated ids. highDetailRastersScript
 * wraps the result in the script text, and runHighDetailCommand chains reading, building and
 * writing, turning any exception into exit status 1.
 */
#include "highdetail_build.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>

namespace corvane::data {

namespace {

using nlohmann::json;

// The only set ids accepted; a feature naming any other set stops the whole build.
const std::array<const char*, 7> kSets = {"ea50", "ea25", "nrw25", "scot1", "vt2026", "ni2012", "nls"};

// Starts inverted (west and south at +infinity, east and north at -infinity), so the first
// position extended sets all four edges and a box that never saw a position stays empty.
struct Box {
  double west = std::numeric_limits<double>::infinity();
  double south = std::numeric_limits<double>::infinity();
  double east = -std::numeric_limits<double>::infinity();
  double north = -std::numeric_limits<double>::infinity();
  // Also true when an edge is NaN, because every comparison with NaN is false.
  bool empty() const { return !(west <= east && south <= north); }
};

// Grows the box over every position of a GeoJSON coordinates array, however deeply nested.
void extend(Box& box, const json& coords) {
  if (!coords.is_array()) throw std::runtime_error("coordinates are not a list");
  // A position is any array whose first two entries are numbers; anything else is treated as a
  // list of deeper arrays. An empty array adds nothing, so the footprint is later refused as
  // having no area.
  if (coords.size() >= 2 && coords[0].is_number() && coords[1].is_number()) {
    const double lng = coords[0].get<double>(), lat = coords[1].get<double>();
    if (!std::isfinite(lng) || !std::isfinite(lat) || lng < -180 || lng > 180 || lat < -90 || lat > 90)
      throw std::runtime_error("a position lies outside longitude and latitude");
    box.west = std::min(box.west, lng);
    box.east = std::max(box.east, lng);
    box.south = std::min(box.south, lat);
    box.north = std::max(box.north, lat);
    return;
  }
  for (const json& c : coords) extend(box, c);
}

bool isDay(const std::string& text) {
  // Checks only the shape, four, two and two digits; "2019-13-45" passes. Because the fields are
  // zero-padded and fixed in width, plain string comparison then orders days correctly.
  static const std::regex day(R"(\d{4}-\d{2}-\d{2})");
  return std::regex_match(text, day);
}

// A missing key and a JSON null both count as absent: the result is "" when optional, an error
// naming `where` when required. Any value that is present but not a string is refused.
std::string text(const json& props, const char* key, bool required, const std::string& where) {
  auto it = props.find(key);
  if (it == props.end() || it->is_null()) {
    if (required) throw std::runtime_error(where + ": no " + key);
    return {};
  }
  if (!it->is_string()) throw std::runtime_error(where + ": " + key + " is not text");
  return it->get<std::string>();
}

// Degrees to 7 decimals (about 1 cm), so the page file does not carry float noise.
double rounded(double v) { return std::round(v * 1e7) / 1e7; }

}  // namespace

bool isHighDetailSet(const std::string& id) { return std::find(kSets.begin(), kSets.end(), id) != kSets.end(); }

json highDetailRasters(const json& index) {
  if (!index.is_object() || index.value("type", "") != "FeatureCollection" || !index.contains("features") ||
      !index["features"].is_array())
    throw std::runtime_error("the survey index is not a GeoJSON FeatureCollection");
  // Filled lazily: out[set] is null until its first push_back turns it into an array, so only sets
  // with at least one footprint appear.
  json out = json::object();
  size_t n = 0;
  for (const json& feature : index["features"]) {
    // Counts from 1, so messages name features as a person counts them, before the id is known.
    ++n;
    const std::string at = "feature " + std::to_string(n);
    if (!feature.is_object() || !feature.contains("properties") || !feature["properties"].is_object())
      throw std::runtime_error(at + ": no properties");
    const json& props = feature["properties"];
    const std::string set = text(props, "set", true, at);
    const std::string id = text(props, "id", true, at);
    const std::string where = at + " (" + id + ")";
    if (!isHighDetailSet(set)) throw std::runtime_error(where + ": unknown set " + set);
    const std::string start = text(props, "survey_start", true, where);
    const std::string end = text(props, "survey_end", true, where);
    // The string comparison works only because isDay has already fixed the layout; "2019-03-01" to
    // "2019-11-30" passes, while an end before the start fails. Equal days are allowed.
    if (!isDay(start) || !isDay(end) || end < start)
      throw std::runtime_error(where + ": survey dates must be year-month-day, start before end");
    auto res = props.find("resolution");
    // Written as !(x > 0) so that NaN is refused along with zero and negatives.
    if (res == props.end() || !res->is_number() || !(res->get<double>() > 0))
      throw std::runtime_error(where + ": resolution must be a positive number of metres");
    if (!feature.contains("geometry") || !feature["geometry"].is_object() ||
        !feature["geometry"].contains("coordinates"))
      throw std::runtime_error(where + ": no footprint");
    Box box;
    // Adds the feature's name to the error from extend, which does not know which feature it is
    // reading.
    try {
      extend(box, feature["geometry"]["coordinates"]);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(where + ": " + e.what());
    }
    // A single point or a straight line along a meridian or parallel yields a box of zero width or
    // height, which is refused like an empty one.
    if (box.empty() || box.west == box.east || box.south == box.north)
      throw std::runtime_error(where + ": the footprint has no area");

    std::string dates = text(props, "dates", false, where);
    // Example: start "2019-03-01" and end "2019-04-02" give "2019-03-01 – 2019-04-02", with an en
    // dash.
    if (dates.empty()) dates = start + " \u2013 " + end;
    std::string basis = text(props, "date_basis", false, where);
    if (basis.empty()) basis = "acquisition-dates";
    if (basis != "acquisition-dates" && basis != "catalogue-year-fallback")
      throw std::runtime_error(where + ": unknown date_basis " + basis);
    // year is taken from an integer "year" property when there is one, otherwise from the first
    // four digits of survey_start, which isDay has ensured are digits.
    json raster = {
        {"id", id},
        {"year", props.contains("year") && props["year"].is_number_integer() ? props["year"].get<int>()
                                                                             : std::stoi(start.substr(0, 4))},
        {"dates", dates},
        {"survey_start", start},
        {"survey_end", end},
        {"date_basis", basis},
        {"resolution", res->get<double>()},
        {"bounds", {rounded(box.west), rounded(box.south), rounded(box.east), rounded(box.north)}},
        {"url", text(props, "url", false, where)},
        {"quality", text(props, "quality", false, where)},
    };
    out[set].push_back(std::move(raster));
  }
  // Sorting by id puts equal ids next to each other, so one pass over neighbours finds every
  // duplicate within a set; the same id in two different sets is allowed.
  for (auto& [set, list] : out.items()) {
    std::sort(list.begin(), list.end(), [](const json& a, const json& b) { return a["id"] < b["id"]; });
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i]["id"] == list[i - 1]["id"])
        throw std::runtime_error("set " + set + " lists raster " + list[i]["id"].get<std::string>() + " twice");
  }
  return out;
}

std::string highDetailRastersScript(const json& rasters, const std::string& from) {
  std::string script = "// Generated by corvane-data highdetail from " + from +
                       "; run it again to remake.\n"
                       "// The survey footprints of the high-detail relief sets, keyed by set id: a set without\n"
                       "// footprints here is not offered.\n"
                       "window.CV_HD_RASTERS = ";
  // An indent of 1 keeps one raster field per line in the generated file.
  script += rasters.dump(1);
  script += ";\n";
  return script;
}

int runHighDetailCommand(const std::string& indexPath, const std::string& outPath,
                         const std::function<void(const std::string&)>& log) {
  try {
    // Without an index the script still gets written, with an empty object, so the page offers no
    // set.
    json rasters = json::object();
    std::string from = "no survey index (no footprints are available)";
    if (!indexPath.empty()) {
      std::ifstream in(indexPath);
      if (!in) throw std::runtime_error("cannot read " + indexPath);
      rasters = highDetailRasters(json::parse(in));
      // Keeps only the file name in the header comment; with no '/', find_last_of gives npos and
      // npos + 1 wraps to 0, keeping the whole path.
      from = "the survey index " + indexPath.substr(indexPath.find_last_of('/') + 1);
    }
    std::ofstream out(outPath, std::ios::trunc);
    out << highDetailRastersScript(rasters, from);
    // Checked after writing, so a failure either to open or to write is reported.
    if (!out) throw std::runtime_error("cannot write " + outPath);
    size_t count = 0;
    // Total rasters over all sets, for the log line.
    for (const auto& [set, list] : rasters.items()) count += list.size();
    log(std::to_string(count) + " survey footprints in " + std::to_string(rasters.size()) + " sets");
  } catch (const std::exception& e) {
    std::cerr << "corvane-data: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace corvane::data
