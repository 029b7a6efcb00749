/*
 * Adds Great Britain's natural features and national parks to the place index, after the
 * settlements and hills are already in it. readNaturalFeatures first reads the park outlines and
 * turns each park into a record at the centre of its largest polygon. It then filters GeoNames
 * rows by country, feature code, already-known hills and near duplicates, and folds a landscape
 * row that shares a park's name into that park's names. Areas are assigned only after both sources
 * are read, through NearestArea's grid of settlement records; the records are then added, parks
 * first and then features in file order. latinAlternates, which the world-city reader also uses,
 * picks the other names worth searching.
 */
#include "natural_sources.h"

#include "search_text.h"
#include "table_reader.h"
#include "zip_archive.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>

namespace corvane::data {

namespace {

// Haversine great-circle distance in kilometres between two lon/lat points given in degrees; the
// min keeps rounding error from pushing the asin argument above 1.
double km(double lon1, double lat1, double lon2, double lat2) {
  const double rad = M_PI / 180;
  double h = std::pow(std::sin((lat2 - lat1) * rad / 2), 2) +
             std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin((lon2 - lon1) * rad / 2), 2);
  return 12742 * std::asin(std::min(1.0, std::sqrt(h)));
}

// GeoNames feature class.code to place kind; anything else is left out.
const std::map<std::string, std::string>& featureKinds() {
  // Keys are the GeoNames feature class and code joined by a dot, the form readNaturalFeatures
  // builds from columns 6 and 7. Several codes share one kind: capes, points, headlands,
  // promontories and peninsulas all become headland.
  static const std::map<std::string, std::string> kinds = {
      {"T.ISL", "island"},    {"T.ISLET", "island"},   {"T.ISLS", "islands"},   {"T.UPLD", "upland"},
      {"T.PLN", "plain"},     {"T.PLAT", "plateau"},   {"T.MTS", "range"},      {"T.HLLS", "hills"},
      {"T.CAPE", "headland"}, {"T.PT", "headland"},    {"T.HDLD", "headland"},  {"T.PROM", "headland"},
      {"T.PEN", "headland"},  {"T.VAL", "valley"},     {"T.GRGE", "valley"},    {"T.HLL", "hill"},
      {"T.MT", "hill"},       {"T.PK", "hill"},        {"H.LK", "lake"},        {"H.LKS", "lake"},
      {"H.LGN", "lake"},      {"H.RSV", "lake"},       {"H.STM", "rivermouth"}, {"H.BAY", "bay"},
      {"H.BAYS", "bay"},      {"H.COVE", "bay"},       {"H.INLT", "bay"},       {"H.FJD", "bay"},
      {"H.ESTY", "estuary"},  {"H.FRTH", "estuary"},   {"H.SD", "channel"},     {"H.STRT", "channel"},
      {"H.CHN", "channel"},   {"H.FLLS", "waterfall"}, {"H.CNL", "canal"},      {"H.MOOR", "openland"},
      {"H.MRSH", "wetland"},  {"L.PRK", "npark"},      {"L.RGN", "region"},     {"L.AREA", "region"},
      {"V.FRST", "forest"},   {"V.HTH", "openland"},   {"S.CSTL", "castle"},    {"S.ANS", "ancient"},
      {"S.MNMT", "monument"}, {"S.RUIN", "ruin"},      {"S.WALLA", "wall"},     {"S.HSTS", "historic"},
      {"S.FT", "fort"},       {"S.PAL", "historic"},   {"S.MSTY", "historic"},
  };
  return kinds;
}

// Kinds that name one landscape: a GeoNames record of one of these under a park's name is that park.
const std::set<std::string> kParkLike = {"npark", "region", "forest", "openland", "upland", "range", "hills"};

// Current and familiar names of the parks the ONS file calls by their older English names.
const std::map<std::string, std::vector<std::string>> kParkNames = {
    {"Snowdonia", {"Eryri", "Snowdonia National Park"}},
    {"Brecon Beacons", {"Bannau Brycheiniog", "Brecon Beacons National Park"}},
    {"Broads", {"The Broads", "Norfolk Broads", "Broads National Park"}},
    {"Pembrokeshire Coast", {"Arfordir Penfro", "Pembrokeshire Coast National Park"}},
};

// Splits at every separator and keeps empty pieces: "a,,b" gives "a", "", "b", and an empty text
// gives one empty string. Callers must skip empty pieces themselves.
std::vector<std::string> splitOn(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(sep, start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// Is every character of the UTF-8 text in the Latin blocks (Basic to Extended-B, Extended Additional)?
bool latinScript(const std::string& s) {
  // Decodes one UTF-8 sequence per step. Four-byte sequences, stray continuation bytes and a
  // sequence cut off by the end of the text all make the text count as not Latin.
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned cp;
    int len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1f;
      len = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0f;
      len = 3;
    } else return false;
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    // Accepted code points are those below U+0250 (Basic Latin through Latin Extended-B), the
    // Latin Extended Additional block, and U+2019, the typographic apostrophe.
    bool ok = cp < 0x250 || (cp >= 0x1e00 && cp <= 0x1eff) || cp == 0x2019;
    if (!ok) return false;
    i += len;
  }
  return true;
}

// The area of the nearest settlement within about 30 km, for labelling a feature like its
// neighbours ("Dartmoor · Devon"); -1 when none is that near.
class NearestArea {
 public:
  // Buckets only settlement records that already have an area and lie inside the box around Great
  // Britain. Features read later never act as neighbours, and the index must already hold the
  // settlements when this is built.
  explicit NearestArea(const NameIndex& index) : index_(index) {
    for (std::size_t i = 0; i < index.records().size(); ++i) {
      const NameRecord& r = index.records()[i];
      if (r.area >= 0 && isSettlementKind(index.kindRow(r.kind).id) && r.lat > 49 && r.lat < 61 && r.lon > -9 &&
          r.lon < 2.5)
        cells_[cell(r.lon, r.lat)].push_back(i);
    }
  }
  // Scans the 7 by 7 block of 0.1-degree cells around the point and keeps the closest record
  // strictly under 30 km; on a tie the first one found stays. When no record in the block is close
  // enough, the result stays -1.
  int at(double lon, double lat) const {
    auto [cx, cy] = cell(lon, lat);
    double best = 30;
    int area = -1;
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy) {
        auto it = cells_.find({cx + dx, cy + dy});
        if (it == cells_.end()) continue;
        for (std::size_t i : it->second) {
          const NameRecord& r = index_.records()[i];
          double d = km(lon, lat, r.lon, r.lat);
          if (d < best) best = d, area = r.area;
        }
      }
    return area;
  }

 private:
  // Tenth-of-a-degree cells, floored so that negative longitudes round down: lon -3.14, lat 54.56
  // lands in cell (-32, 545).
  static std::pair<int, int> cell(double lon, double lat) {
    return {static_cast<int>(std::floor(lon * 10)), static_cast<int>(std::floor(lat * 10))};
  }
  // Only a reference: the NameIndex must outlive this object, and records added to it after
  // construction are never bucketed.
  const NameIndex& index_;
  std::map<std::pair<int, int>, std::vector<std::size_t>> cells_;
};

// A candidate record plus the two values needed before it is added: the kind name for the merge
// and duplicate tests, and the GeoNames admin1 code for the country fallback area.
struct Feature {
  NameRecord record;
  std::string kindId;
  std::string admin1;
};

// Area-weighted centre of a polygon's outer ring ([lon, lat] pairs), and its area in km².
std::pair<std::pair<double, double>, double> ringCentre(const OrderedJson& ring) {
  // Shoelace sums over consecutive points. a ends as twice the signed area, and dividing the
  // moment sums by 3a gives the centroid for either winding. The loop stops one point short
  // because a GeoJSON ring repeats its first point at the end.
  double a = 0, cx = 0, cy = 0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    double x0 = ring[i][0].get<double>(), y0 = ring[i][1].get<double>();
    double x1 = ring[i + 1][0].get<double>(), y1 = ring[i + 1][1].get<double>();
    double f = x0 * y1 - x1 * y0;
    a += f;
    cx += (x0 + x1) * f;
    cy += (y0 + y1) * f;
  }
  // A ring with zero area, such as collinear points, would otherwise divide by zero below.
  if (a == 0) throw std::runtime_error("a park outline has no area");
  double lat = cy / (3 * a);
  // Converts square degrees to km² at about 111.32 km per degree, shrinking longitude by the
  // cosine of the centre's latitude; this only needs to rank a park's parts and set its size.
  double km2 = std::fabs(a / 2) * 111.32 * 111.32 * std::cos(lat * M_PI / 180);
  return {{cx / (3 * a), lat}, km2};
}

// Any code other than ENG or WLS reads as Scotland. Callers pass only ENG, SCT or WLS.
std::string countryLabel(const std::string& admin1) {
  return admin1 == "ENG" ? "England" : admin1 == "WLS" ? "Wales" : "Scotland";
}

}  // namespace

// The main name's compact form seeds the seen set, so an alternate whose compact form matches the
// main name or an earlier alternate is dropped. The limit is checked before each piece, so at most
// `limit` names come back, in field order.
std::vector<std::string> latinAlternates(const std::string& field, const std::string& main, std::size_t limit) {
  std::vector<std::string> out;
  std::set<std::string> seen = {compactName(normalizeName(main))};
  for (const std::string& raw : splitOn(field, ',')) {
    if (out.size() >= limit) break;
    std::string name = trim(raw);
    // The length bounds count bytes, not characters.
    if (name.size() < 3 || name.size() > 60 || name.starts_with("http") || !latinScript(name)) continue;
    // Airport and other codes: short capitals.
    bool code = name.size() <= 4 && std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    // A name is treated as a code only when it is all capitals and four bytes or fewer; any digit
    // rejects a name of any length.
    if (code || std::any_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::string c = compactName(normalizeName(name));
    // A compact form under three characters is dropped even when the raw name passed the
    // three-byte test.
    if (c.size() < 3 || !seen.insert(c).second) continue;
    out.push_back(name);
  }
  return out;
}

std::vector<SourceInfo> readNaturalFeatures(const std::string& geonamesPath, const std::string& parksPath,
                                            NameIndex& index, SourceCounts& geonamesCounts, SourceCounts& parkCounts) {
  // NearestArea and the area keys are built from the index as it stands on entry, so the
  // settlements must be added before this runs.
  NearestArea nearest(index);
  std::set<std::string> areaKeys;
  for (const std::string& label : index.areaLabels()) areaKeys.insert(compactName(normalizeName(label)));
  // Uses the nearest settlement's area if there is one; otherwise it uses the index's area for
  // "England", "Wales" or "Scotland" with the words "England UK" and so on.
  auto areaFor = [&](double lon, double lat, const std::string& admin1) {
    int a = nearest.at(lon, lat);
    return a >= 0 ? a : index.area(countryLabel(admin1), countryLabel(admin1) + " UK");
  };
  std::vector<SourceInfo> sources;

  // The parks first, so that GeoNames records of the same landscape become their other names.
  std::vector<Feature> parks;
  if (!parksPath.empty()) {
    // Parses without exceptions; a parse failure shows up as a discarded value and is reported
    // below with the file name.
    OrderedJson doc = OrderedJson::parse(readFile(parksPath), nullptr, false);
    if (doc.is_discarded() || !doc.contains("features") || !doc["features"].is_array())
      throw std::runtime_error(parksPath + ": not a GeoJSON feature collection");
    for (const auto& f : doc["features"]) {
      // The row count goes up before validation, so the error names the park by its 1-based
      // position in the file.
      ++parkCounts.rows;
      std::string name = trim(f.value("properties", OrderedJson::object()).value("name", ""));
      const auto& g = f.value("geometry", OrderedJson::object());
      std::string type = g.value("type", "");
      if (name.empty() || (type != "Polygon" && type != "MultiPolygon"))
        throw std::runtime_error(parksPath + ": park " + std::to_string(parkCounts.rows) + " has no name or outline");
      // The largest part's centre stands for the park.
      double bestArea = -1, lon = 0, lat = 0;
      auto consider = [&](const OrderedJson& polygon) {
        auto [centre, area] = ringCentre(polygon.at(0));
        if (area > bestArea) bestArea = area, lon = centre.first, lat = centre.second;
      };
      // A Polygon's coordinates are its rings, and a MultiPolygon's are polygons; in both cases
      // only each polygon's first, outer ring is measured, so holes are ignored.
      if (type == "Polygon") consider(g["coordinates"]);
      else
        for (const auto& p : g["coordinates"]) consider(p);
      Feature park;
      park.kindId = "natpark";
      park.record.names = {name};
      // Parks in kParkNames get the names from that table; every other park gets its name followed
      // by " National Park".
      auto extra = kParkNames.find(name);
      if (extra != kParkNames.end())
        park.record.names.insert(park.record.names.end(), extra->second.begin(), extra->second.end());
      else park.record.names.push_back(name + " National Park");
      park.record.kind = index.kind("natpark");
      park.record.lon = lon;
      park.record.lat = lat;
      // One step per doubling of the largest part's area: 2000 km² gives log2(2001) ≈ 10.97, which
      // rounds to 11.
      park.record.size = std::clamp(static_cast<int>(std::lround(std::log2(1 + bestArea))), 0, 14);
      parks.push_back(std::move(park));
    }
  }

  // A deque, because byKey keeps pointers to features already stored: push_back on a deque leaves
  // references to existing elements valid, where a growing vector would move them.
  std::deque<Feature> features;
  if (!geonamesPath.empty()) {
    std::string text;
    // Only a lower-case ".zip" ending selects the archive; any other path is read as the text file
    // itself.
    if (geonamesPath.size() > 4 && geonamesPath.compare(geonamesPath.size() - 4, 4, ".zip") == 0) {
      ZipArchive archive(geonamesPath);
      text = archive.read("GB.txt");
    } else {
      text = readFile(geonamesPath);
    }
    // Hills the hills database already holds, by compact name.
    std::map<std::string, std::vector<std::pair<double, double>>> hills;
    // Hill positions indexed by each name's compact form, from the records the hills database
    // added before this call.
    const int hillKind = index.kind("hill");
    for (const NameRecord& r : index.records())
      if (r.kind == hillKind)
        for (const std::string& n : r.names) hills[compactName(normalizeName(n))].push_back({r.lon, r.lat});
    std::map<std::string, std::vector<const Feature*>> byKey;
    std::size_t line = 0;
    // line counts every row, empty ones included, so RowError reports the row's line number in the
    // file.
    for (const std::string& row : splitOn(text, '\n')) {
      ++line;
      if (row.empty()) continue;
      ++geonamesCounts.rows;
      std::vector<std::string> f = splitOn(row, '\t');
      if (f.size() < 19)
        throw RowError(geonamesPath, line, "row has " + std::to_string(f.size()) + " fields, 19 expected");
      // GeoNames dump columns used: 1 name, 3 alternate names, 4 latitude, 5 longitude, 6 feature
      // class, 7 feature code, 10 admin1 code.
      std::string admin1 = f[10], code = f[6] + "." + f[7];
      if (admin1 != "ENG" && admin1 != "SCT" && admin1 != "WLS") {
        geonamesCounts.skip(admin1 == "NIR" ? "Northern Ireland" : "no country of Great Britain");
        continue;
      }
      if (f[6] == "A" || f[6] == "P") {
        geonamesCounts.skip(f[6] == "A" ? "administrative" : "settlement (OS Open Names instead)");
        continue;
      }
      auto kind = featureKinds().find(code);
      if (kind == featureKinds().end()) {
        geonamesCounts.skip("other feature code");
        continue;
      }
      std::string name = trim(f[1]);
      char* end = nullptr;
      // A field that strtod cannot parse gives 0, which fails the latitude test below and throws.
      double lat = std::strtod(f[4].c_str(), &end);
      double lon = std::strtod(f[5].c_str(), &end);
      if (name.empty() || lat < 49 || lat > 61 || lon < -9 || lon > 2.5)
        throw RowError(geonamesPath, line, "no name or a position outside Great Britain");
      std::string key = compactName(normalizeName(name));
      // A GeoNames hill is dropped when a hill with the same compact name lies within 3 km of it.
      if (kind->second == "hill") {
        auto it = hills.find(key);
        bool known = it != hills.end() && std::any_of(it->second.begin(), it->second.end(), [&](const auto& p) {
                       return km(lon, lat, p.first, p.second) < 3;
                     });
        if (known) {
          geonamesCounts.skip("hill in the hills database");
          continue;
        }
      }
      Feature feature;
      feature.kindId = kind->second;
      feature.admin1 = admin1;
      feature.record.names = {name};
      // At most 8 alternates, and any whose compact form matches an area label is left out.
      for (std::string& alt : latinAlternates(f[3], name, 8)) {
        // "Cumbria" beside "Lake District": an area's name is not another name of the feature.
        if (!areaKeys.contains(compactName(normalizeName(alt)))) feature.record.names.push_back(std::move(alt));
      }
      feature.record.kind = index.kind(kind->second);
      feature.record.lon = lon;
      feature.record.lat = lat;
      // A park, region or range under a national park's name is that park.
      bool merged = false;
      if (kParkLike.contains(kind->second)) {
        // The first park with a shared compact name within 60 km takes all of the feature's names.
        // range and hills pass kParkLike but never merge, because of the kind test below.
        for (Feature& park : parks) {
          bool named = false;
          for (const std::string& n : feature.record.names)
            for (const std::string& p : park.record.names)
              named = named || compactName(normalizeName(n)) == compactName(normalizeName(p));
          if (named && km(lon, lat, park.record.lon, park.record.lat) < 60 &&
              (kind->second != "range" && kind->second != "hills")) {
            for (const std::string& n : feature.record.names) park.record.names.push_back(n);
            merged = true;
            break;
          }
        }
      }
      if (merged) {
        geonamesCounts.skip("national park (its outline instead)");
        continue;
      }
      // The same feature twice under one name and kind.
      double radius = kind->second == "rivermouth" ? 5 : 8;
      auto& same = byKey[key + "|" + kind->second];
      bool twice = std::any_of(same.begin(), same.end(),
                               [&](const Feature* o) { return km(lon, lat, o->record.lon, o->record.lat) < radius; });
      if (twice) {
        geonamesCounts.skip("the same feature again");
        continue;
      }
      features.push_back(std::move(feature));
      // Stores the address of the deque element just added, not of the moved-from local.
      same.push_back(&features.back());
    }
    SourceInfo info;
    info.name = "GeoNames Great Britain";
    info.release = "GB.zip, newest record 2024-03-11";
    info.licence = "CC-BY-4.0";
    info.attribution = {"GeoNames (geonames.org), CC BY 4.0"};
    info.date = "2024-03-11";
    sources.push_back(info);
  }
  // Parks are added before GeoNames features, so when add rejects an identical record, the park's
  // copy is the one kept. Parks fall back to England's area when no settlement is near.
  for (Feature& park : parks) {
    park.record.area = areaFor(park.record.lon, park.record.lat, "ENG");
    if (index.add(park.record)) ++parkCounts.records;
    else parkCounts.skip("repeated or unsearchable");
  }
  for (Feature& feature : features) {
    feature.record.area = areaFor(feature.record.lon, feature.record.lat, feature.admin1);
    if (index.add(feature.record)) ++geonamesCounts.records;
    else geonamesCounts.skip("repeated or unsearchable");
  }
  // The parks' SourceInfo goes after GeoNames', which gives the order the header promises.
  if (!parksPath.empty()) {
    SourceInfo info;
    info.name = "National parks (ONS)";
    info.release = "generalised outlines, 15 parks";
    info.licence = "OGL-UK-3.0";
    info.attribution = {
        "Source: Office for National Statistics licensed under the Open Government Licence v.3.0. "
        "Contains OS data © Crown copyright and database right 2026"};
    info.date = "";
    sources.push_back(info);
  }
  return sources;
}

}  // namespace corvane::data
