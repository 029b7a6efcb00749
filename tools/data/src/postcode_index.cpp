#include "postcode_index.h"

#include "search_text.h"
#include "table_reader.h"
#include "zip_archive.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

namespace corvane::data {

namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An outward code is one or two capitals, a digit, then optionally one digit or capital. "AB10"
// passes (i=2, one character left, and it is '0'), and "EC1A" passes. "A" fails because no digit
// follows.
bool validOutward(const std::string& o) {
  std::size_t i = 0;
  while (i < o.size() && isUpper(o[i])) ++i;
  if (i < 1 || i > 2 || i >= o.size() || !isDigit(o[i])) return false;
  std::size_t rest = o.size() - i - 1;
  return rest == 0 || (rest == 1 && (isDigit(o.back()) || isUpper(o.back())));
}

// Running sums of a district's or sector's unit positions; dividing by units gives the centre.
// units is at least 1 for every entry, since entries are only made while a unit is added.
struct Centre {
  double e = 0, n = 0;
  std::size_t units = 0;
};

// Holds pointers into the settlements vector, so that vector must outlive the labeller and must
// not be resized while it is in use.
struct Labeller {
  const std::vector<SettlementPoint>& places;
  std::vector<const SettlementPoint*> named;  // everything but minor localities
  // Towns and cities are also in named, so any town within 20 km is also found by the 30 km search
  // over named.
  std::vector<const SettlementPoint*> towns;

  explicit Labeller(const std::vector<SettlementPoint>& p) : places(p) {
    for (const SettlementPoint& s : places) {
      if (s.kind != "settlement") named.push_back(&s);
      if (s.kind == "town" || s.kind == "city") towns.push_back(&s);
    }
  }

  // Compares squared distances, so no square root is taken. A place must be strictly closer than
  // maxMetres, and on equal distance the earlier one in the list wins. Returns null when no place
  // qualifies.
  static const SettlementPoint* nearest(const std::vector<const SettlementPoint*>& list, double e, double n,
                                        double maxMetres) {
    const SettlementPoint* best = nullptr;
    double bestD = maxMetres * maxMetres;
    for (const SettlementPoint* s : list) {
      double d = (s->easting - e) * (s->easting - e) + (s->northing - n) * (s->northing - n);
      if (d < bestD) {
        bestD = d;
        best = s;
      }
    }
    return best;
  }

  // "Milltimber, Aberdeen": the nearest place, then the nearest town or city when that is another.
  std::string label(double e, double n) const {
    const SettlementPoint* near = nearest(named, e, n, 30000);
    const SettlementPoint* town = nearest(towns, e, n, 20000);
    // Towns are a subset of named, so no named place within 30 km means no town within 20 km
    // either, and the label is empty.
    if (!near) return town ? town->name : "";
    // Only one name is given when no town is near, when both have the same name, or when the
    // nearest place is itself a town or city.
    if (!town || town->name == near->name || near->kind == "town" || near->kind == "city") return near->name;
    return near->name + ", " + town->name;
  }
};

// One output record, "code|lon|lat|label". Coordinates are scaled to whole 1/10000 degrees and
// written in base 36, and any '|' in the label becomes '/' so the record always has four fields.
std::string line(const std::string& code, const LonLat& p, const std::string& label) {
  std::string clean;
  for (char c : label) clean += c == '|' ? '/' : c;
  return code + "|" + base36(std::llround(p.lon * 10000)) + "|" + base36(std::llround(p.lat * 10000)) + "|" + clean;
}

}  // namespace

// Spaces are removed and letters upper-cased before splitting, so "ab10 1xy" gives outward "AB10"
// and inward "1XY". The last three characters are always the inward part, and 5 to 7 characters
// are required.
bool splitUnitPostcode(const std::string& text, std::string& outward, std::string& inward) {
  std::string compact;
  for (char c : text)
    if (c != ' ') compact += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (compact.size() < 5 || compact.size() > 7) return false;
  inward = compact.substr(compact.size() - 3);
  outward = compact.substr(0, compact.size() - 3);
  return isDigit(inward[0]) && isUpper(inward[1]) && isUpper(inward[2]) && validOutward(outward);
}

// When two digit runs are equal, the next characters decide. Leading zeros don't count, so neither
// "AB01" nor "AB1" is less than the other.
bool naturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t i2 = i, j2 = j;
      while (i2 < a.size() && isDigit(a[i2])) ++i2;
      while (j2 < b.size() && isDigit(b[j2])) ++j2;
      long long x = std::stoll(a.substr(i, i2 - i)), y = std::stoll(b.substr(j, j2 - j));
      if (x != y) return x < y;
      i = i2;
      j = j2;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one string runs out first, the one with less left over is less: "AB" < "AB1".
  return a.size() - i < b.size() - j;
}

PostcodeFiles buildPostcodes(const std::string& codePointPath, const std::string& geonamesPath, const BritishGrid& grid,
                             const std::vector<SettlementPoint>& settlements, const std::string& rootDir,
                             SourceCounts& unitCounts, SourceCounts& nameCounts, std::vector<SourceInfo>& sources) {
  ZipArchive archive(codePointPath);
  std::vector<std::string> members;
  for (const std::string& name : archive.names()) {
    std::string l = name;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The match ignores case and looks for the folder anywhere in the member name.
    if (l.find("data/csv/") != std::string::npos && l.ends_with(".csv")) members.push_back(name);
  }
  if (members.empty())
    throw std::runtime_error(codePointPath + ": no Data/CSV/<area>.csv members (not Code-Point Open?)");
  // Sorted so members are read in a fixed order, whatever order the zip lists them in.
  std::sort(members.begin(), members.end());

  std::map<std::string, Centre> districts, sectors;
  for (const std::string& member : members) {
    TableReader rows(codePointPath + ":" + member, archive.read(member), ',');
    while (rows.next()) {
      ++unitCounts.rows;
      if (rows.fields().size() < 4)
        rows.fail("row has " + std::to_string(rows.fields().size()) + " fields, 10 expected");
      std::string outward, inward;
      if (!splitUnitPostcode(rows.field(0), outward, inward)) rows.fail("\"" + rows.field(0) + "\" is not a postcode");
      double quality = rows.number(1, "positional quality");
      double e = rows.number(2, "easting"), n = rows.number(3, "northing");
      // Units without a position are skipped rather than failed. A quality of 90 or more, or an
      // all-zero position, means no position.
      if (quality >= 90 || (e == 0 && n == 0)) {
        unitCounts.skip("no position (quality 90)");
        continue;
      }
      if (e < 0 || e > 800000 || n < 0 || n > 1300000) rows.fail("position outside the British National Grid");
      ++unitCounts.records;
      // Each unit counts once toward its district and once toward its sector. The sector key is
      // the outward code, a space and the inward digit, so "AB10 1XY" adds to "AB10" and to "AB10
      // 1".
      for (Centre* c : {&districts[outward], &sectors[outward + " " + inward.substr(0, 1)]}) {
        c->e += e;
        c->n += n;
        ++c->units;
      }
    }
  }

  std::map<std::string, std::vector<std::string>> districtNames;
  if (!geonamesPath.empty()) {
    TableReader rows(geonamesPath, readFile(geonamesPath), '\t');
    while (rows.next()) {
      ++nameCounts.rows;
      if (rows.fields().size() < 3)
        rows.fail("row has " + std::to_string(rows.fields().size()) + " fields, 12 expected");
      std::string code = trim(rows.field(1)), place = trim(rows.field(2));
      // Names only attach to districts that got a centre, since a district without one writes no
      // record.
      if (!districts.contains(code)) {
        nameCounts.skip("district without positioned units");
        continue;
      }
      if (place.empty()) {
        nameCounts.skip("no place name");
        continue;
      }
      auto& list = districtNames[code];
      // A name repeated for a district is kept once, in first-seen order, but each accepted row
      // still counts as a record.
      if (std::find(list.begin(), list.end(), place) == list.end()) list.push_back(place);
      ++nameCounts.records;
    }
    sources.push_back({"GeoNames postal codes (GB districts)",
                       "2024",
                       "CC-BY-4.0",
                       {"Postcode districts: GeoNames (CC BY 4.0)"},
                       "2024-01-01"});
  }

  Labeller labeller(settlements);
  std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> files;
  std::vector<std::string> districtCodes, sectorCodes;
  for (const auto& [code, c] : districts) districtCodes.push_back(code);
  for (const auto& [code, c] : sectors) sectorCodes.push_back(code);
  // Natural order keeps "AB9" before "AB10", and each area's lists are filled in this order.
  std::sort(districtCodes.begin(), districtCodes.end(), naturalLess);
  std::sort(sectorCodes.begin(), sectorCodes.end(), naturalLess);
  // The leading capitals of a code, lower-cased, give the area and its file name: "AB10 1" gives
  // "ab".
  auto areaOf = [](const std::string& code) {
    std::string a;
    for (char c : code) {
      if (!isUpper(c)) break;
      a += static_cast<char>(c - 'A' + 'a');
    }
    return a;
  };
  for (const std::string& code : districtCodes) {
    const Centre& c = districts[code];
    double e = c.e / c.units, n = c.n / c.units;
    std::string label;
    auto names = districtNames.find(code);
    if (names != districtNames.end()) {
      // At most the first three GeoNames names are used, joined with " / ".
      for (std::size_t i = 0; i < names->second.size() && i < 3; ++i) label += (i ? " / " : "") + names->second[i];
    } else {
      label = labeller.label(e, n);
    }
    files[areaOf(code)].first.push_back(line(code, grid.toWgs84(e, n), label));
  }
  for (const std::string& code : sectorCodes) {
    const Centre& c = sectors[code];
    double e = c.e / c.units, n = c.n / c.units;
    files[areaOf(code)].second.push_back(line(code, grid.toWgs84(e, n), labeller.label(e, n)));
  }

  std::string dir = rootDir + "/pc";
  // Removing every existing .json first means no file is left behind for an area that no longer
  // has any codes.
  if (std::filesystem::exists(dir))
    for (const auto& old : std::filesystem::directory_iterator(dir))
      if (old.path().extension() == ".json") std::filesystem::remove(old.path());
  PostcodeFiles out;
  for (const auto& [area, lists] : files) {
    OrderedJson doc = {{"d", lists.first}, {"s", lists.second}};
    std::string text = doc.dump() + "\n";
    writeText(dir + "/" + area + ".json", text);
    // For each area: [district count, sector count, file bytes including the trailing newline].
    out.areas[area] = OrderedJson::array({lists.first.size(), lists.second.size(), text.size()});
    out.bytes += text.size();
    out.districts += lists.first.size();
    out.sectors += lists.second.size();
    if (text.size() > out.largestBytes) {
      out.largestBytes = text.size();
      out.largestArea = area;
    }
  }
  // The release and its year come from Doc/metadata.txt when the download has it.
  std::string version, date;
  for (const std::string& name : archive.names()) {
    std::string l = name;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!l.ends_with("doc/metadata.txt")) continue;
    TableReader meta(codePointPath + ":" + name, archive.read(name), '\t');
    while (meta.next()) {
      std::string row = trim(meta.field(0));
      // 23 and 15 are the lengths of the two prefixes, so only the value after each prefix is
      // kept.
      if (row.starts_with("DATASET VERSION NUMBER:")) version = trim(row.substr(23));
      if (row.starts_with("COPYRIGHT DATE:")) {
        std::string d = trim(row.substr(15));
        // A YYYYMMDD value becomes YYYY-MM-DD. Any other length leaves the date empty, and the
        // year is then left out of the notices.
        if (d.size() == 8) date = d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
      }
    }
  }
  std::string year = date.empty() ? "" : " " + date.substr(0, 4);
  SourceInfo codePoint{"OS Code-Point Open",
                       version.empty() ? "unknown release" : version + (date.empty() ? "" : " (" + date + ")"),
                       "OGL-UK-3.0",
                       {"Contains OS data © Crown copyright and database right" + year +
                        ". Contains Royal Mail data © Royal Mail copyright and database right" + year +
                        ". Contains National Statistics data © Crown copyright and database right" + year + "."},
                       date};
  // When GeoNames was read, its entry is already last, so Code-Point goes just before it;
  // otherwise Code-Point is appended.
  sources.insert(sources.end() - (geonamesPath.empty() ? 0 : 1), codePoint);
  return out;
}

}  // namespace corvane::data
