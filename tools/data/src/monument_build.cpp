/*
 * Builds the scheduled-monument folders for England and Wales from vector sources. Each feature is
 * checked for an identifier, a name and polygon geometry. polygonsOf extracts its polygons, and
 * toLonLat turns them into rounded longitude/latitude rings. addTo merges features that share an
 * identifier in a map keyed by the identifier's text, and the merged monuments go in key order to
 * writeMonumentFolder with the folder's metadata. The Welsh build adds geometry repair,
 * simplification and a full-precision fallback. The English build can replace its monuments with
 * scattered copies.
 */
#include "monument_build.h"

#include "heritage_output.h"
#include "shapes.h"
#include "vector_source.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

namespace corvane::data {
namespace {

std::string trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Prefix for every per-feature error: it gives the file, the feature number and, when given, the
// entry, and ends in ": " for the reason.
std::string where(const SourceLayer& layer, const SourceFeature& f, const std::string& entry = "") {
  return layer.path + ": feature " + std::to_string(f.number) + (entry.empty() ? "" : " (" + entry + ")") + ": ";
}

// This checks only the form: ten characters, three numeric fields, a month from 1 to 12 and a day
// from 1 to 31. Both builders and longDate call it before using the date.
void checkDate(const std::string& date) {
  int y, m, d;
  if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 ||
      d > 31)
    throw std::runtime_error("release date \"" + date + "\" is not of the form YYYY-MM-DD");
}

// Polygons of a GEOS geometry as rings of source coordinates; anything else is refused.
std::vector<std::vector<std::vector<Point>>> polygonsOf(const Geos& geos, const GEOSGeometry* g,
                                                        const std::string& at) {
  // Each coordinate is checked to be finite, so no NaN or infinity reaches the transform or the
  // rounding.
  GEOSContextHandle_t h = geos.handle();
  std::vector<std::vector<std::vector<Point>>> out;
  auto ringPoints = [&](const GEOSGeometry* ring) {
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, ring);
    unsigned size = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(h, seq, &size)) throw std::runtime_error(at + "unreadable ring");
    std::vector<Point> points(size);
    for (unsigned i = 0; i < size; ++i) {
      GEOSCoordSeq_getXY_r(h, seq, i, &points[i].x, &points[i].y);
      if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
        throw std::runtime_error(at + "a coordinate is not a finite number");
    }
    return points;
  };
  // Multipolygons and collections are walked recursively and empty polygons are skipped. Any other
  // kind of part, even nested in a collection, aborts the feature.
  std::function<void(const GEOSGeometry*)> walk = [&](const GEOSGeometry* part) {
    int type = GEOSGeomTypeId_r(h, part);
    if (type == GEOS_POLYGON) {
      if (GEOSisEmpty_r(h, part)) return;
      std::vector<std::vector<Point>> rings{ringPoints(GEOSGetExteriorRing_r(h, part))};
      for (int i = 0, n = GEOSGetNumInteriorRings_r(h, part); i < n; ++i)
        rings.push_back(ringPoints(GEOSGetInteriorRingN_r(h, part, i)));
      out.push_back(std::move(rings));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
      for (int i = 0, n = GEOSGetNumGeometries_r(h, part); i < n; ++i) walk(GEOSGetGeometryN_r(h, part, i));
    } else {
      char* name = GEOSGeomType_r(h, part);
      std::string typeName = name ? name : "unknown";
      GEOSFree_r(h, name);
      throw std::runtime_error(at + "geometry is a " + typeName + ", not a polygon");
    }
  };
  walk(g);
  if (out.empty()) throw std::runtime_error(at + "empty geometry");
  return out;
}

// Source polygons in longitude/latitude, rounded (decimals < 0: kept whole). Returns false
// when rounding collapses a ring that the source has.
bool toLonLat(const std::vector<std::vector<std::vector<Point>>>& polygons, SourceCrs crs, const BritishGrid& grid,
              int decimals, std::vector<LonLatPolygon>& out, const std::string& at) {
  // The vector is cleared first, so the Welsh retry replaces the earlier result rather than
  // appending to it.
  out.clear();
  bool whole = true;
  for (const auto& polygon : polygons) {
    LonLatPolygon rings;
    for (const auto& ring : polygon) {
      LonLatRing points;
      for (const Point& p : ring) {
        try {
          points.push_back(crs == SourceCrs::BritishGrid ? grid.toWgs84(p.x, p.y) : LonLat{p.x, p.y});
        } catch (const std::exception& e) {
          throw std::runtime_error(at + e.what());
        }
        if (std::abs(points.back().lon) > 180 || std::abs(points.back().lat) > 90)
          throw std::runtime_error(at + "a position lies outside longitude ±180, latitude ±90");
      }
      // An empty ring means rounding collapsed it. Losing a polygon's outline, its first ring,
      // drops the whole polygon; losing a hole drops only that hole. Either way the return turns
      // false.
      LonLatRing kept = roundedRing(points, decimals);
      if (kept.empty()) {
        whole = false;
        if (rings.empty()) break;  // outline gone: the polygon goes with it
        continue;
      }
      rings.push_back(std::move(kept));
    }
    if (!rings.empty()) {
      orientRings(rings);
      out.push_back(std::move(rings));
    }
  }
  return whole;
}

// After trimming, the field must hold a positive whole number and nothing else. from_chars stops
// at the first non-digit, so "123a" ends short of the text and is refused, as are "0" and "-5".
long long listEntry(const SourceLayer& layer, const SourceFeature& f) {
  std::optional<std::string> text = f.field("ListEntry");
  if (!text || trim(*text).empty()) throw std::runtime_error(where(layer, f) + "no ListEntry");
  std::string value = trim(*text);
  long long entry = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), entry);
  if (error != std::errc() || end != value.data() + value.size() || entry <= 0)
    throw std::runtime_error(where(layer, f) + "ListEntry \"" + value + "\" is not a positive whole number");
  return entry;
}

std::string nameOf(const SourceLayer& layer, const SourceFeature& f, const std::string& entry) {
  std::string name = trim(f.field("Name").value_or(""));
  if (name.empty()) throw std::runtime_error(where(layer, f, entry) + "no Name");
  return name;
}

// try_emplace moves m only when the key is new, so for a repeated key its polygons are still
// intact to append. The later feature's name is discarded.
void addTo(std::map<std::string, Monument>& all, const std::string& key, Monument m) {
  auto [it, fresh] = all.try_emplace(key, std::move(m));
  if (!fresh)  // the same monument in several features: one record with all its polygons
    it->second.polygons.insert(it->second.polygons.end(), m.polygons.begin(), m.polygons.end());
}

// Copies of the monuments, spread over `cellCount` cells of England's range, for timing the
// readers at the shipped data's size.
std::vector<Monument> copies(const std::vector<Monument>& base, size_t total, size_t cellCount) {
  // England's range in units of kMonumentCell: 83 columns from -65 and 60 rows from 498, 4,980
  // cells in all.
  constexpr int kWest = -65, kColumns = 83, kSouth = 498, kRows = 60;
  if (base.empty()) throw std::runtime_error("no monuments to copy");
  if (cellCount == 0 || cellCount > size_t(kColumns * kRows)) throw std::runtime_error("copy cells must be 1 to 4980");
  std::vector<Monument> out;
  for (size_t i = 0; i < total; ++i) {
    // A stride coprime with the 4,980 cells visits them all once, scattered.
    size_t j = (i % cellCount) * 7919 % (kColumns * kRows), slot = i / cellCount;
    double cellWest = (kWest + int(j % kColumns)) * kMonumentCell,
           cellSouth = (kSouth + int(j / kColumns)) * kMonumentCell;
    // Base monuments are used in turn. Each slot is one of 16 positions in a 4 by 4 pattern: slot
    // 5 puts the copy's outer-ring south-west corner 0.025° east and 0.025° north of its cell's
    // corner.
    const Monument& m = base[i % base.size()];
    double west = 180, south = 90;
    for (const auto& polygon : m.polygons)
      for (const LonLat& p : polygon.front()) west = std::min(west, p.lon), south = std::min(south, p.lat);
    // Slots of 0.02° from 0.005° in: copies up to 0.03° across stay inside their cell and its pad.
    double dx = cellWest + 0.005 + double(slot % 4) * 0.02 - west,
           dy = cellSouth + 0.005 + double(slot / 4 % 4) * 0.02 - south;
    // Copies take identifiers from 1000001 upward and names ending in "(copy n)", with n starting
    // at 1.
    Monument copy{nlohmann::json(1000001 + (long long)i), m.name + " (copy " + std::to_string(i + 1) + ")", {}, false};
    for (const auto& polygon : m.polygons) {
      LonLatPolygon moved;
      for (const auto& ring : polygon) {
        LonLatRing r;
        for (const LonLat& p : ring) r.push_back({p.lon + dx, p.lat + dy});
        moved.push_back(roundedRing(r, 5));
      }
      copy.polygons.push_back(std::move(moved));
    }
    out.push_back(std::move(copy));
  }
  return out;
}

}  // namespace

// After checkDate, the fields sit at fixed positions. A month field 03 and a day field 07 become
// "7 March", followed by the year.
std::string longDate(const std::string& isoDate) {
  checkDate(isoDate);
  static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
  int month = std::stoi(isoDate.substr(5, 2)), day = std::stoi(isoDate.substr(8, 2));
  return std::to_string(day) + " " + months[month - 1] + " " + isoDate.substr(0, 4);
}

// The first bad feature fails the whole build. Rounding to 5 decimals may drop rings, but only a
// feature left with no polygon is an error.
FolderSummary buildEnglandMonuments(const MonumentBuild& build) {
  checkDate(build.date);
  Geos geos;
  BritishGrid grid;
  std::map<std::string, Monument> all;
  std::map<std::string, long long> order;
  build.progress("reading " + build.source);
  readVectorSource(geos, build.source, [&](const SourceLayer& layer, SourceFeature& f) {
    long long entry = listEntry(layer, f);
    std::string label = "list entry " + std::to_string(entry);
    std::string name = nameOf(layer, f, label);
    if (!f.geometry) throw std::runtime_error(where(layer, f, label) + "no geometry");
    std::string at = where(layer, f, label);
    Monument m{nlohmann::json(entry), name, {}, false};
    toLonLat(polygonsOf(geos, f.geometry.get(), at), layer.crs, grid, 5, m.polygons, at);
    if (m.polygons.empty()) throw std::runtime_error(at + "every polygon collapses when rounded to 5 decimals");
    // Keys are the entry's decimal text, so output follows string order, in which "10" precedes
    // "9".
    addTo(all, std::to_string(entry), std::move(m));
  });
  if (all.empty()) throw std::runtime_error(build.source + ": no monuments");
  std::vector<Monument> monuments;
  for (auto& [key, m] : all) monuments.push_back(std::move(m));
  // With copiesTo set, the real monuments only serve as the base that copies are taken from.
  if (build.copiesTo) monuments = copies(monuments, build.copiesTo, build.copyCells);

  MonumentFolder folder;
  folder.date = build.date;
  folder.decimals = 5;
  folder.extra["source"] = "Historic England, National Heritage List for England: Scheduled Monuments";
  folder.extra["licence"] = "Open Government Licence v3.0";
  folder.extra["attribution"] =
      "© Historic England. Contains Ordnance Survey data © Crown copyright and database right " +
      build.date.substr(0, 4) + ".";
  build.progress("writing " + build.out.string());
  return writeMonumentFolder(build.out, folder, std::move(monuments));
}

// Identifiers are "cadw:" plus the SAMNumber. Coordinates must be British National Grid, so the
// tolerances below are in metres.
FolderSummary buildWalesMonuments(const MonumentBuild& build) {
  checkDate(build.date);
  Geos geos;
  BritishGrid grid;
  GEOSContextHandle_t h = geos.handle();
  std::map<std::string, Monument> all;
  nlohmann::ordered_json repairs = nlohmann::json::array();
  std::vector<std::string> fullPrecision;
  build.progress("reading " + build.source);
  readVectorSource(geos, build.source, [&](const SourceLayer& layer, SourceFeature& f) {
    std::string number = trim(f.field("SAMNumber").value_or(""));
    if (number.empty()) throw std::runtime_error(where(layer, f) + "no SAMNumber");
    std::string entry = "cadw:" + number;
    std::string name = nameOf(layer, f, entry);
    std::string at = where(layer, f, entry);
    if (!f.geometry) throw std::runtime_error(at + "no geometry");
    if (layer.crs != SourceCrs::BritishGrid)
      throw std::runtime_error(at + "expected British National Grid coordinates");
    GeomPtr shape = clone(geos, f.geometry.get());
    polygonsOf(geos, shape.get(), at);  // refuses lines and points before any repair
    // Only invalid shapes are repaired. Each repair is listed in topologyRepairs with the source's
    // reason and the number of buffered residuals.
    if (GEOSisValid_r(h, shape.get()) != 1) {
      char* reason = GEOSisValidReason_r(h, shape.get());
      std::string sourceReason = reason ? reason : "invalid";
      GEOSFree_r(h, reason);
      GeomPtr valid = own(geos, GEOSMakeValid_r(h, shape.get()), "repairing " + entry);
      // Zero-area spurs of the source come back as lines: keep them as 0.01 m slivers.
      std::vector<GeomPtr> parts;
      int residuals = 0;
      // GEOS counts a non-collection as one part, so a single repaired polygon passes through too.
      // Non-empty lines or points are widened by 0.01 m, using two segments per quarter circle.
      // The parts are then unioned and cut back to their polygonal part.
      for (int i = 0, n = GEOSGetNumGeometries_r(h, valid.get()); i < n; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, valid.get(), i);
        int type = GEOSGeomTypeId_r(h, part);
        if (type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON) parts.push_back(clone(geos, part));
        else if (!GEOSisEmpty_r(h, part)) {
          ++residuals;
          parts.push_back(own(geos, GEOSBuffer_r(h, part, 0.01, 2), "buffering a residual of " + entry));
        }
      }
      shape = polygonalPart(geos, unionAll(geos, std::move(parts)).get());
      nlohmann::ordered_json repair;
      repair["entry"] = entry;
      repair["sourceReason"] = sourceReason;
      repair["bufferedResiduals"] = residuals;
      repairs.push_back(repair);
    }
    // Simplification runs after any repair and keeps topology; polygonsOf checks the result again.
    GeomPtr simple = own(geos, GEOSTopologyPreserveSimplify_r(h, shape.get(), 0.5), "simplifying " + entry);
    auto polygons = polygonsOf(geos, simple.get(), at);
    Monument m{nlohmann::json(entry), name, {}, false};
    // Seven decimals are tried first. If rounding would collapse any ring, the feature is redone
    // unrounded and listed in fullPrecisionRecords.
    if (!toLonLat(polygons, layer.crs, grid, 7, m.polygons, at)) {
      m.fullPrecision = true;
      toLonLat(polygons, layer.crs, grid, -1, m.polygons, at);
      fullPrecision.push_back(entry);
    }
    if (m.polygons.empty()) throw std::runtime_error(at + "no polygon left after repair");
    addTo(all, entry, std::move(m));
  });
  if (all.empty()) throw std::runtime_error(build.source + ": no monuments");
  std::vector<Monument> monuments;
  for (auto& [key, m] : all) monuments.push_back(std::move(m));

  const std::string licenceUrl = "https://www.nationalarchives.gov.uk/doc/open-government-licence/version/3/";
  MonumentFolder folder;
  folder.date = build.date;
  folder.decimals = 7;
  folder.extra["source"] =
      "https://datamap.gov.wales/geoserver/ows?service=WFS&version=2.0.0&request=GetFeature"
      "&typeNames=inspire-wg:Cadw_SAM&outputFormat=application/json";
  folder.extra["licence"] = "Open Government Licence v3.0";
  folder.extra["licenceUrl"] = licenceUrl;
  folder.extra["attribution"] = "Designated Historic Asset GIS Data, The Welsh Historic Environment Service (Cadw), " +
                                longDate(build.date) + ", licensed under the Open Government Licence " + licenceUrl;
  folder.extra["disclaimer"] =
      "The spatial depiction is not the original, legally definitive map. Contact the Welsh Government Historic "
      "Environment Service (Cadw) for the original legally definitive map or to discuss a designation depiction.";
  folder.extra["topologyRepairs"] = repairs;
  folder.extra["fullPrecisionRecords"] = fullPrecision;
  folder.extra["geometryMethod"] =
      "0.5 m topology-preserving simplification; linework repair where required, with 0.01 m buffers retaining "
      "zero-area source spurs; full coordinate precision retained if seven decimals would collapse a component.";
  // The folder records the SHA-256 of the exact source file it was built from.
  folder.extra["sourceSHA256"] = fileSha256(build.source);
  build.progress("writing " + build.out.string());
  return writeMonumentFolder(build.out, folder, std::move(monuments));
}

}  // namespace corvane::data
