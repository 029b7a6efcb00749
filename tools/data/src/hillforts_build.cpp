/*
 * Converts a hillfort CSV, either a point list or the atlas's full export, into a GeoJSON
 * FeatureCollection of points with a header that carries snapshot, source, licence, attribution
 * and an adaptation note. columnsOf reads the header row and works out which layout the file uses
 * and where its columns are. Each following row is then checked (record id, name, position,
 * status) and appended as feature text. After the last row, the note gains a sentence when some
 * statuses are missing, and the whole text is written out. A HillfortSummary returns the counts
 * and the size in bytes.
 */
#include "hillforts_build.h"

#include "csv_reader.h"
#include "heritage_output.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

namespace corvane::data {
namespace {

const char* kCitation =
    "Lock, G. and Ralston, I. 2017. Atlas of Hillforts of Britain and Ireland. [ONLINE] Available at: "
    "https://hillforts.arch.ox.ac.uk";
const char* kAdaptation =
    "Selected fields and rounded coordinates. Adapted data remains CC BY-SA 4.0; no additional restrictions. "
    "Research snapshot 2012–2016.";
const char* kRecordPages = "https://hillforts.arch.ox.ac.uk/records/";

// Column positions in the row, with -1 meaning absent: the point list fills id and leaves number
// and country at -1, and the full export does the reverse.
struct Columns {
  int number = -1, country = -1, id = -1, name = -1, lon = -1, lat = -1, status = -1;
};

std::string trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

Columns columnsOf(const std::vector<std::string>& header, const std::string& file) {
  std::map<std::string, int> at;
  // Header names are trimmed and lowercased before lookup, so "Main_Atlas_Number" is found as
  // "main_atlas_number"; if a name repeats, its last column wins.
  for (size_t i = 0; i < header.size(); ++i) at[lower(trim(header[i]))] = int(i);
  auto find = [&](const char* name) { return at.count(name) ? at[name] : -1; };
  Columns c;
  // The layout is chosen only by whether main_atlas_number is present. The atlas number column
  // itself needs no check here because finding it is what selects this branch.
  if (find("main_atlas_number") >= 0) {  // the atlas's full export
    c.number = find("main_atlas_number");
    c.country = find("main_country_code");
    c.name = find("main_display_name");
    c.lon = find("location_longitude");
    c.lat = find("location_latitude");
    c.status = find("status_interpretation_reliability");
    if (c.country < 0 || c.name < 0 || c.lon < 0 || c.lat < 0 || c.status < 0)
      throw std::runtime_error(file +
                               ": line 1: the atlas export lacks one of Main_Country_Code, Main_Display_Name, "
                               "Location_Longitude, Location_Latitude, Status_Interpretation_Reliability");
  } else {
    c.id = find("record_id");
    c.name = find("name");
    c.lon = find("longitude");
    c.lat = find("latitude");
    c.status = find("interpretation");
    if (c.id < 0 || c.name < 0 || c.lon < 0 || c.lat < 0 || c.status < 0)
      throw std::runtime_error(file +
                               ": line 1: expected the columns record_id, name, longitude, latitude, "
                               "interpretation (or the atlas's full export)");
  }
  return c;
}

// `at` is the "file: line N: " prefix, so errors read as one sentence.
double number(const std::string& text, const std::string& at, const char* what) {
  std::string t = trim(text);
  double value = 0;
  auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The whole trimmed text must parse. "12.5x" fails because `end` stops before the "x", and inf
  // or nan fail the finiteness test.
  if (t.empty() || error != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
    throw std::runtime_error(at + what + " \"" + t + "\" is not a number");
  return value;
}

// "" when the status is unknown; otherwise one of the atlas's three words.
std::string status(const std::string& text, const std::string& at) {
  // The match ignores case and surrounding space, and the result is the atlas's own spelling, so
  // "CONFIRMED " becomes "Confirmed".
  std::string t = lower(trim(text));
  if (t.empty()) return "";
  if (t == "confirmed") return "Confirmed";
  if (t == "unconfirmed") return "Unconfirmed";
  if (t == "irreconciled issues") return "Irreconciled issues";
  throw std::runtime_error(at + "interpretation \"" + trim(text) +
                           "\" is not Confirmed, Unconfirmed or Irreconciled issues");
}

}  // namespace

HillfortSummary buildHillforts(const HillfortBuild& build) {
  // Checks only the length of the snapshot, not its digits.
  if (build.snapshot.size() != 10)
    throw std::runtime_error("snapshot \"" + build.snapshot + "\" is not of the form YYYY-MM-DD");
  // Only these six country codes are accepted, each followed by exactly four digits.
  const std::regex recordId("(EN|WA|SC|IR|NI|IO)[0-9]{4}");
  Columns columns;
  std::set<std::string> seen;
  std::string features;
  HillfortSummary summary;
  readCsv(readTextFile(build.source), build.source, [&](size_t line, const std::vector<std::string>& f) {
    if (line == 1) {
      columns = columnsOf(f, build.source);
      return;
    }
    std::string at = build.source + ": line " + std::to_string(line) + ": ";
    // The highest column used; the row must have more fields than this. Unused columns are -1, so
    // they never raise it.
    int needed =
        std::max({columns.number, columns.country, columns.id, columns.name, columns.lon, columns.lat, columns.status});
    if (int(f.size()) <= needed) throw std::runtime_error(at + "only " + std::to_string(f.size()) + " fields");
    std::string id;
    if (columns.id >= 0) {
      id = trim(f[columns.id]);
    } else {
      // In the full export the id is built from the country code and the atlas number. Example:
      // "EN" and 12 give "EN0012". The regex below then checks the country code.
      double n = number(f[columns.number], at, "atlas number");
      // Also refuses fractions such as 12.5, since %04d would silently drop the fraction.
      if (n < 1 || n > 9999 || n != std::floor(n)) throw std::runtime_error(at + "atlas number is not 1 to 9999");
      char digits[8];
      std::snprintf(digits, sizeof digits, "%04d", int(n));
      id = trim(f[columns.country]) + digits;
    }
    if (!std::regex_match(id, recordId))
      throw std::runtime_error(at + "record id \"" + id + "\" is not a country code and four digits");
    // Checked after the id is built, so an id from the point list and one built from the full
    // export are compared in the same form.
    if (!seen.insert(id).second) throw std::runtime_error(at + "record id " + id + " appears twice");
    std::string name = trim(f[columns.name]);
    if (name.empty()) throw std::runtime_error(at + "no name");
    double lon = number(f[columns.lon], at, "longitude"), lat = number(f[columns.lat], at, "latitude");
    // A coarse window around Britain and Ireland that catches swapped or mistyped coordinates.
    if (lon < -11 || lon > 2 || lat < 49.8 || lat > 61)
      throw std::runtime_error(at + "position " + trim(f[columns.lon]) + ", " + trim(f[columns.lat]) +
                               " lies outside Britain and Ireland");
    std::string interpretation = status(f[columns.status], at);
    if (!interpretation.empty()) ++summary.withStatus;
    // possible is JSON null when the status is unknown, false when Confirmed, and true for
    // Unconfirmed and Irreconciled issues.
    std::string possible = interpretation.empty() ? "null" : interpretation == "Confirmed" ? "false" : "true";
    // The first feature starts with a newline and later ones with a comma and newline, so there is
    // one feature per line and no trailing comma.
    features += std::string(features.empty() ? "\n" : ",\n") +
                "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":" +
                coordinatePair(roundDecimals(lon, 5), roundDecimals(lat, 5), 5) +
                "},\"properties\":{\"name\":" + jsonString(name) + ",\"possible\":" + possible +
                ",\"interpretation\":" + jsonString(interpretation) +
                ",\"url\":" + jsonString(kRecordPages + id + ".html") + "}}";
    ++summary.features;
  });
  // A file with only a header, or no rows at all, is refused.
  if (!summary.features) throw std::runtime_error(build.source + ": no hillforts");

  std::string adaptation = kAdaptation;
  size_t unknown = summary.features - summary.withStatus;
  // Example: 100 hillforts with 97 statuses leave 3 unknown and add "...lacks the interpretation
  // status of 3 hillforts"; if all 100 are unknown, the sentence about every hillfort is used
  // instead.
  if (unknown == summary.features)
    adaptation +=
        " This copy of the atlas lacks the interpretation status: interpretation is empty and possible is "
        "null for every hillfort.";
  else if (unknown)
    adaptation += " This copy of the atlas lacks the interpretation status of " + std::to_string(unknown) +
                  (unknown == 1 ? " hillfort" : " hillforts") +
                  ": for them interpretation is empty and possible is null.";
  std::string text = "{\"type\":\"FeatureCollection\",\n\"snapshot\":" + jsonString(build.snapshot) +
                     ",\n\"source\":" + jsonString(build.sourceAddress) +
                     ",\n\"licence\":\"CC BY-SA 4.0\",\n\"attribution\":" + jsonString(kCitation) +
                     ",\n\"adaptation\":" + jsonString(adaptation) + ",\n\"features\":[" + features + "\n]}\n";
  writeTextFile(build.out, text);
  // The byte count of the text as built, before any error from writing is known.
  summary.bytes = text.size();
  return summary;
}

}  // namespace corvane::data
