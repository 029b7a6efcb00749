/*
 * Reads two name sources into a shared NameIndex: the hillfort atlas CSV and the Cadw scheduled
 * monuments. Cadw attributes come from GeoJSON and their positions from a separate CSV joined by
 * monument number. Each reader finds its columns by name, validates every row, derives names, a
 * kind and an area, and adds a NameRecord. Rows, records and skip reasons are tallied in
 * SourceCounts. Cadw names can gain an English label from an optional Wikidata query result. Each
 * reader returns a fixed SourceInfo for its source.
 */
#include "heritage_sources.h"

#include "table_reader.h"
#include "zip_archive.h"

#include <map>
#include <stdexcept>

namespace corvane::data {

namespace {

std::string lower(std::string s) {
  // Casting to unsigned char first keeps std::tolower defined for bytes above 127, such as those
  // in UTF-8 text.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A plain substring test, so "barrows" matches "barrow". This is why the order of checks in
// cadwKind decides the result.
bool hasAny(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text.find(w) != std::string::npos) return true;
  return false;
}

}  // namespace

// Example: display name "Castle Hill, Dorset (Mai Dun; Maiden)" with county "Dorset" gives
// ["Castle Hill", "Mai Dun", "Maiden"]. The bracket is split off first, then the county suffix is
// removed from what remains.
std::vector<std::string> hillfortNames(const std::string& displayName, const std::string& county) {
  std::string head = trim(displayName);
  std::vector<std::string> alternatives;
  // A trailing bracket holds other names, separated by ";" (brackets may nest).
  if (head.ends_with(")")) {
    int depth = 0;
    // Scans backward from the final ')', counting depth. The '(' that brings depth back to zero
    // opens the trailing bracket, so nested brackets stay inside it. With no such '(', the name is
    // left whole.
    for (std::size_t i = head.size(); i-- > 0;) {
      if (head[i] == ')') ++depth;
      else if (head[i] == '(' && --depth == 0) {
        // inner excludes both the opening bracket and the final ')', which is why it is size - i -
        // 2 characters long.
        std::string inner = head.substr(i + 1, head.size() - i - 2);
        head = trim(head.substr(0, i));
        std::size_t start = 0;
        // Pieces are split on ';' and trimmed, and empty ones are dropped, so "(a;;b; )" gives a
        // and b.
        while (start <= inner.size()) {
          std::size_t end = inner.find(';', start);
          std::string alt = trim(inner.substr(start, end == std::string::npos ? std::string::npos : end - start));
          if (!alt.empty()) alternatives.push_back(alt);
          if (end == std::string::npos) break;
          start = end + 1;
        }
        break;
      }
    }
  }
  // The county suffix is removed when it matches. Otherwise the text after the last ", " is cut,
  // so with county "Kent", "Hill Fort, Ashby" still becomes "Hill Fort".
  std::string suffix = ", " + trim(county);
  if (!county.empty() && head.ends_with(suffix)) head = trim(head.substr(0, head.size() - suffix.size()));
  else if (std::size_t comma = head.rfind(", "); comma != std::string::npos) head = trim(head.substr(0, comma));
  // The 9 characters of "Unnamed, " are removed, so "Unnamed, Foo" keeps "Foo". A bare "Unnamed"
  // leaves no head name and only the alternatives remain.
  if (head.starts_with("Unnamed, ")) head = trim(head.substr(9));
  if (head == "Unnamed") head.clear();
  std::vector<std::string> names;
  // The head name comes first, then the alternatives in bracket order. An empty result makes the
  // caller skip the row as unnamed.
  if (!head.empty()) names.push_back(head);
  for (std::string& a : alternatives) names.push_back(std::move(a));
  return names;
}

SourceInfo readHillforts(const std::string& path, NameIndex& index, SourceCounts& counts) {
  TableReader rows(path, readFile(path), ',');
  if (!rows.next()) rows.fail("empty file");
  std::vector<std::string> cols = rows.fields();
  auto col = [&](std::string_view name) { return TableReader::column(cols, {name}, rows); };
  const std::size_t id = col("record_id"), nameCol = col("name"), lon = col("longitude"), lat = col("latitude");
  const std::size_t county = col("county");
  static const std::map<std::string, std::string> countryWords = {
      {"EN", "England UK"},          {"WA", "Wales UK"},    {"SC", "Scotland UK"}, {"IR", "Ireland"},
      {"NI", "Northern Ireland UK"}, {"IO", "Isle of Man"},
  };
  while (rows.next()) {
    ++counts.rows;
    // Short rows are reported before any field index is read, so field access stays within the
    // row.
    if (rows.fields().size() < cols.size()) rows.fail("row has " + std::to_string(rows.fields().size()) + " fields");
    std::vector<std::string> names = hillfortNames(rows.field(nameCol), rows.field(county));
    if (names.empty()) {
      counts.skip("unnamed");
      continue;
    }
    double lo = rows.number(lon, "longitude"), la = rows.number(lat, "latitude");
    // A coarse box around Britain and Ireland. A row outside it goes through rows.fail instead of
    // being counted as a skip.
    if (lo < -15 || lo > 5 || la < 48 || la > 62) rows.fail("position outside Britain and Ireland");
    // The first two characters of the trimmed record id pick the country words, which give the
    // area its country context. An empty id or an unknown prefix is reported as a failure.
    auto words = countryWords.find(trim(rows.field(id)).substr(0, 2));
    if (words == countryWords.end()) rows.fail("record id \"" + rows.field(id) + "\" names no country");
    NameRecord r;
    r.names = names;
    r.kind = index.kind("hillfort");
    r.lon = lo;
    r.lat = la;
    std::string area = trim(rows.field(county));
    // -1 marks a row with a blank county as having no area.
    r.area = area.empty() ? -1 : index.area(area, words->second);
    // A false return from index.add is counted under the "repeated or unsearchable" skip rather
    // than as a record.
    if (index.add(r)) ++counts.records;
    else counts.skip("repeated or unsearchable");
  }
  return {"Atlas of Hillforts of Britain and Ireland",
          "2017",
          "CC-BY-SA-4.0",
          {"Lock, G. and Ralston, I. 2017. Atlas of Hillforts of Britain and Ireland (CC BY-SA 4.0)"},
          "2017-01-01"};
}

// Checks run in a fixed order and the first match wins. A Roman period or a Roman site-type word
// beats every later rule: "Roman villa" gives roman, "Round barrow" barrow, and "Motte and bailey
// castle" castle. The period "prehistoric" and the broad class decide only when no site-type word
// matches.
std::string cadwKind(const std::string& siteType, const std::string& broadClass, const std::string& period) {
  std::string t = lower(siteType), b = lower(broadClass), p = lower(period);
  if (p == "roman" ||
      hasAny(t, {"roman", "legionary", "marching camp", "practice camp", "vicus", "villa", "bath house", "fortlet"}))
    return "roman";
  if (hasAny(t, {"barrow", "cairn", "tomb", "burial", "cist", "tumulus"})) return "barrow";
  if (hasAny(t, {"standing stone", "stone circle", "stone row", "stone alignment", "stone setting", "inscribed stone",
                 "marked stone", "boundary stone", "stone pair", "menhir"}))
    return "stones";
  if (hasAny(t, {"castle", "motte", "ringwork", "tower house"})) return "castle";
  if (hasAny(t, {"abbey", "priory", "friary", "chapel", "church", "cross", "holy well", "grange", "monast", "cathedral",
                 "nunnery", "oratory"}))
    return "religious";
  if (hasAny(t, {"hut", "settlement", "village", "longhouse", "platform house", "house platform", "farmstead",
                 "homestead", "enclosure - domestic"}))
    return "settlement";
  if (hasAny(t, {"earthwork", "dyke", "enclosure", "hillfort", "promontory fort", "rath", "moated", "field system",
                 "camp", "henge", "pillow mound", "mound", "bank", "ditch"}) ||
      t == "fort")
    return "earthwork";
  if (p == "prehistoric") return "ancient";
  if (b.starts_with("religious")) return "religious";
  return "monument";
}

namespace {

// Cadw number to the English Wikidata label, when Wikidata has one ("Q123" stands for none).
std::map<std::string, std::string> englishLabels(const std::string& path) {
  std::map<std::string, std::string> labels;
  // An empty path means there is no label file, so names stay as the source gives them.
  if (path.empty()) return labels;
  // With exceptions off, bad JSON comes back as a discarded value and is reported as one error
  // naming the path.
  OrderedJson doc = OrderedJson::parse(readFile(path), nullptr, false);
  if (doc.is_discarded() || !doc.contains("results") || !doc["results"].contains("bindings"))
    throw std::runtime_error(path + ": not a Wikidata query result");
  for (const auto& row : doc["results"]["bindings"]) {
    auto value = [&](const char* field) {
      return row.contains(field) && row[field].contains("value") && row[field]["value"].is_string()
                 ? trim(row[field]["value"].get<std::string>())
                 : std::string();
    };
    std::string number = value("cadw"), label = value("itemLabel");
    // size > 1 keeps a one-letter "Q" label. Only "Q" followed by at least one digit, and nothing
    // else, is treated as an item id.
    bool itemId = label.size() > 1 && label[0] == 'Q' &&
                  std::all_of(label.begin() + 1, label.end(), [](char c) { return c >= '0' && c <= '9'; });
    // emplace keeps the first label when a number appears more than once in the results.
    if (!number.empty() && !label.empty() && !itemId) labels.emplace(number, label);
  }
  return labels;
}

}  // namespace

SourceInfo readCadwMonuments(const std::string& attributesPath, const std::string& pointsPath,
                             const std::string& wikidataPath, NameIndex& index, SourceCounts& counts) {
  // Labels load first, so a malformed label file fails before any monument is read.
  const std::map<std::string, std::string> english = englishLabels(wikidataPath);
  std::map<std::string, std::pair<double, double>> points;
  {
    // The whole points file is loaded into a map keyed by trimmed SAMNumber before the attributes
    // are read, because features are joined to it by number. A repeated number keeps its last
    // position.
    TableReader rows(pointsPath, readFile(pointsPath), ',');
    if (!rows.next()) rows.fail("empty file");
    std::vector<std::string> cols = rows.fields();
    auto col = [&](std::string_view name) { return TableReader::column(cols, {name}, rows); };
    const std::size_t number = col("SAMNumber"), lon = col("lon"), lat = col("lat");
    while (rows.next()) {
      if (rows.fields().size() < cols.size()) rows.fail("row has " + std::to_string(rows.fields().size()) + " fields");
      std::string key = trim(rows.field(number));
      if (key.empty()) rows.fail("no SAMNumber");
      double lo = rows.number(lon, "lon"), la = rows.number(lat, "lat");
      // A box around Wales, tighter than the one used for hillforts.
      if (lo < -6 || lo > -2 || la < 51 || la > 54) rows.fail("position outside Wales");
      points[key] = {lo, la};
    }
  }
  OrderedJson doc = OrderedJson::parse(readFile(attributesPath), nullptr, false);
  if (doc.is_discarded() || !doc.contains("features") || !doc["features"].is_array())
    throw std::runtime_error(attributesPath + ": not a GeoJSON feature collection");
  std::size_t n = 0;
  for (const auto& feature : doc["features"]) {
    // n counts features from 1 for error messages.
    ++n;
    ++counts.rows;
    auto text = [&](const char* field) {
      // A feature without properties reads from an empty object. Missing or non-string fields
      // become empty text, so a numeric SAMNumber counts as missing.
      const auto& props = feature.value("properties", OrderedJson::object());
      auto it = props.find(field);
      return it != props.end() && it->is_string() ? trim(it->get<std::string>()) : std::string();
    };
    std::string number = text("SAMNumber"), name = text("Name");
    // A feature without a number fails the whole read. A missing point or name is only skipped,
    // and the point check runs first, so a feature lacking both is counted as "no point".
    if (number.empty()) throw std::runtime_error(attributesPath + ": feature " + std::to_string(n) + ": no SAMNumber");
    auto point = points.find(number);
    if (point == points.end()) {
      counts.skip("no point for the monument number");
      continue;
    }
    if (name.empty()) {
      counts.skip("unnamed");
      continue;
    }
    NameRecord r;
    r.names = {name};
    // "Castell Harlech" is searched for as "Harlech Castle" too.
    auto label = english.find(number);
    if (label != english.end()) r.names.push_back(label->second);
    // The kind string from cadwKind is turned into the index's kind through index.kind.
    r.kind = index.kind(cadwKind(text("SiteType"), text("BroadClass"), text("Period")));
    r.lon = point->second.first;
    r.lat = point->second.second;
    std::string area = text("UnitaryAuthority");
    // Every Cadw record is placed in Wales, so the area's country context is fixed.
    r.area = area.empty() ? -1 : index.area(area, "Wales UK");
    if (index.add(r)) ++counts.records;
    else counts.skip("repeated or unsearchable");
  }
  return {"Cadw scheduled monuments",
          "2026-07-21 (attributes); centroid points",
          "OGL-UK-3.0",
          {"Designated Historic Asset GIS Data, The Welsh Historic Environment Service (Cadw), licensed under the "
           "Open Government Licence v3.0"},
          "2026-07-21"};
}

}  // namespace corvane::data
