/*
 * Lays monuments out as a folder of per-cell files plus an index. writeMonumentFolder sorts the
 * monuments by entry and boxes each one by its outlines. It asks cellsMeeting for every padded
 * cell that box touches, then writes one JSON array per cell, named by cellName, from each
 * monument's record text. roundedRing and orientRings are separate ring helpers that share no
 * state with the writer.
 */
#include "monument_cells.h"

#include "heritage_output.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace corvane::data {

std::vector<CellKey> cellsMeeting(double west, double south, double east, double north, double cell, double pad) {
  std::vector<CellKey> cells;
  auto range = [&](double low, double high) {
    std::vector<int> out;
    // The loop runs one cell past each floored end so floating error cannot drop a cell, and the
    // test then keeps only padded squares that really meet [low, high]. With cell 0.1 and pad
    // 0.0015, a point at -1.2005 is within the pad of the line at -1.2, so both -13 and -12 are
    // kept.
    for (int i = static_cast<int>(std::floor((low - pad) / cell)) - 1;
         i <= static_cast<int>(std::floor((high + pad) / cell)) + 1; ++i)
      if (i * cell - pad <= high && (i + 1) * cell + pad >= low) out.push_back(i);
    return out;
  };
  for (int x : range(west, east))
    for (int y : range(south, north)) cells.push_back({x, y});
  return cells;
}

// Negative keys keep their minus sign, as in "-13_515".
std::string cellName(const CellKey& key) { return std::to_string(key.x) + "_" + std::to_string(key.y); }

LonLatRing roundedRing(const LonLatRing& ring, int decimals) {
  LonLatRing out;
  for (const LonLat& p : ring) {
    // A negative decimals leaves points as they are. Rounding can make neighbours equal, and those
    // repeats are dropped so no edge has zero length.
    LonLat q = decimals < 0 ? p : LonLat{roundDecimals(p.lon, decimals), roundDecimals(p.lat, decimals)};
    if (!out.empty() && out.back().lon == q.lon && out.back().lat == q.lat) continue;
    out.push_back(q);
  }
  if (!out.empty() && (out.front().lon != out.back().lon || out.front().lat != out.back().lat))
    out.push_back(out.front());
  // A closed ring needs three distinct corners plus the repeated first, so a sliver that rounds to
  // A,B,A comes back empty.
  if (out.size() < 4) return {};
  return out;
}

void orientRings(LonLatPolygon& polygon) {
  for (size_t r = 0; r < polygon.size(); ++r) {
    LonLatRing& ring = polygon[r];
    double twiceArea = 0;
    // Shoelace sum over consecutive pairs; it relies on the ring being closed so that the last
    // pair is the closing edge. A positive sum means anticlockwise with latitude pointing up.
    for (size_t i = 0; i + 1 < ring.size(); ++i)
      twiceArea += ring[i].lon * ring[i + 1].lat - ring[i + 1].lon * ring[i].lat;
    bool anticlockwise = twiceArea > 0;
    // A zero-area ring counts as clockwise, so it is reversed only when it is the outline.
    if (anticlockwise != (r == 0)) std::reverse(ring.begin(), ring.end());
  }
}

namespace {

// Compact JSON [entry, name, polygons], each polygon a list of rings and each ring a list of
// coordinate pairs; no polygons gives [entry,name,[]].
std::string recordText(const Monument& m, int decimals) {
  int d = m.fullPrecision ? -1 : decimals;
  std::string text = "[" + m.entry.dump() + "," + jsonString(m.name) + ",[";
  for (size_t p = 0; p < m.polygons.size(); ++p) {
    text += p ? ",[" : "[";
    for (size_t r = 0; r < m.polygons[p].size(); ++r) {
      text += r ? ",[" : "[";
      const LonLatRing& ring = m.polygons[p][r];
      for (size_t i = 0; i < ring.size(); ++i) {
        if (i) text += ",";
        text += coordinatePair(ring[i].lon, ring[i].lat, d);
      }
      text += "]";
    }
    text += "]";
  }
  return text + "]]";
}

// Numbers compare by value, so 99 sorts before 100. Anything else compares by JSON text, where a
// string's leading quote sorts before a digit or minus sign, putting "cadw:" entries ahead of
// numbered ones.
bool entryLess(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.is_number() && b.is_number()) return a.get<long long>() < b.get<long long>();
  return a.dump() < b.dump();
}

}  // namespace

FolderSummary writeMonumentFolder(const std::filesystem::path& dir, const MonumentFolder& folder,
                                  std::vector<Monument> monuments) {
  // Sorting fixes record order inside every cell file. The pointers kept in cells point into this
  // vector, which must not change afterwards.
  std::sort(monuments.begin(), monuments.end(),
            [](const Monument& a, const Monument& b) { return entryLess(a.entry, b.entry); });
  std::map<CellKey, std::vector<const Monument*>> cells;
  for (const Monument& m : monuments) {
    double west = 180, south = 90, east = -180, north = -90;
    for (const auto& polygon : m.polygons)
      for (const LonLat& p : polygon.front()) {
        west = std::min(west, p.lon);
        east = std::max(east, p.lon);
        south = std::min(south, p.lat);
        north = std::max(north, p.lat);
      }
    // The box stays inverted only when no point was seen. This check runs before any file is
    // deleted, so a bad monument leaves the earlier folder untouched.
    if (west > east) throw std::runtime_error("monument " + m.entry.dump() + " has no geometry");
    for (const CellKey& key : cellsMeeting(west, south, east, north)) cells[key].push_back(&m);
  }

  if (std::filesystem::exists(dir))
    for (const auto& file : std::filesystem::directory_iterator(dir))
      if (file.path().extension() == ".json") std::filesystem::remove(file.path());

  FolderSummary summary;
  summary.monuments = monuments.size();
  summary.cells = cells.size();
  nlohmann::json names = nlohmann::json::array();
  // std::map visits CellKey in x-then-y order, which fixes both the file order and the index's
  // cells list.
  for (const auto& [key, list] : cells) {
    std::string text = "[\n";
    for (size_t i = 0; i < list.size(); ++i)
      text += recordText(*list[i], folder.decimals) + (i + 1 < list.size() ? ",\n" : "\n");
    text += "]\n";
    writeTextFile(dir / (cellName(key) + ".json"), text);
    names.push_back(cellName(key));
    // records counts monument-cell pairs, so a monument lying in two cells adds two here but one
    // to monuments.
    summary.records += list.size();
    summary.bytes += text.size();
  }

  nlohmann::ordered_json index;
  index["date"] = folder.date;
  index["count"] = monuments.size();
  index["cell"] = kMonumentCell;
  index["pad"] = kMonumentPad;
  index["cells"] = names;
  // ordered_json keeps insertion order; an extra key that repeats a fixed one replaces the value
  // in its earlier position.
  for (const auto& [key, value] : folder.extra.items()) index[key] = value;
  std::string text = "{\n";
  bool first = true;
  for (const auto& [key, value] : index.items()) {
    text += (first ? "  " : ",\n  ") + jsonString(key) + ": " + value.dump();
    first = false;
  }
  text += "\n}\n";
  writeTextFile(dir / "index.json", text);
  summary.bytes += text.size();
  return summary;
}

}  // namespace corvane::data
