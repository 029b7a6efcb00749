/*
 * Builds the Roman road GeoJSON from a FeatureCollection of ancient roads. Each feature's
 * properties are mapped to 19 short names. Its lines are cut to Great Britain's land on a grid,
 * joined, simplified and rounded to 5 decimals, and features with nothing left are dropped. Two
 * land grids are read from the same file: the one with a shore margin does the clipping, and the
 * one without measures metres on land before and after clipping for the summary. The output text
 * is put together by hand, one feature per line, with source, licence, attribution and boundary
 * metadata ahead of the features.
 */
#include "roman_roads_build.h"

#include "geos_context.h"
#include "heritage_output.h"
#include "land_grid.h"
#include "shapes.h"
#include "sources.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace corvane::data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Simplification tolerance in degrees, passed to GEOSSimplify after the lines are merged.
constexpr double kTolerance = 0.00015;
// The island of Ireland, whose roads are not Britain's.
const std::vector<double> kIreland = {-8.3, 53.9, -5.35, 55.45};
// One ring of sea cells next to the land counts as land: a grid cell straddling the shore
// must not cut a road that runs along it.
constexpr int kShoreCells = 1;

const char* kCitation =
    "de Soto, P. et al. 2024. Itiner-e: the digital atlas of ancient roads. https://itiner-e.org. "
    "CC BY 4.0; static edition, 2025, DOI 10.5281/zenodo.17122148.";
const char* kAdaptation =
    "Clipped to Great Britain's land (full-resolution GSHHG shoreline, about 100 m); simplified 0.00015 degrees and "
    "rounded to 5 decimal places. "
    "Reconstructed ancient roads are not rights of way or permission to detect. This copy covers England, Wales and "
    "southern Scotland only: nothing north of about 56° N, and in Cornwall only the road into Launceston.";

// The source's 19 properties under their short names; the web export's long names are mapped.
const char* kShortNames[] = {"Name",       "Route_Type", "Type",       "Lower_Date", "Low_Date_E",
                             "Upper_Date", "Up_Date_E",  "Descriptio", "Citation",   "Bibliograp",
                             "Cons_per_e", "Itinerary",  "Segment_s",  "Avg_Slope",  "passabilit",
                             "Shape_Leng", "InLine_FID", "MaxSimpTol", "MinSimpTol"};

// Properties that already carry "Name" are taken to be in short-name form: each of the 19 names is
// copied in kShortNames order, and absent ones become null. Otherwise the long-name form is mapped
// and missing fields become null. In that form the type must be Main Road or Secondary Road, or
// the feature fails with its location.
ordered_json shortProperties(const json& p, const json& feature, const std::string& at) {
  ordered_json out;
  if (p.contains("Name")) {
    for (const char* name : kShortNames) out[name] = p.value(name, json());
    return out;
  }
  auto get = [&](const char* name) { return p.contains(name) ? p.at(name) : json(); };
  std::string type = get("type").is_string() ? get("type").get<std::string>() : "";
  if (type != "Main Road" && type != "Secondary Road")
    throw std::runtime_error(at + "type \"" + type + "\" is neither Main Road nor Secondary Road");
  out["Name"] = get("name");
  // Main roads get route type 2 and secondary roads 1.
  out["Route_Type"] = type == "Main Road" ? 2 : 1;
  out["Type"] = type;
  out["Lower_Date"] = get("lowerDate");
  out["Low_Date_E"] = get("lowerDateError");
  out["Upper_Date"] = get("upperDate");
  out["Up_Date_E"] = get("upperDateError");
  out["Descriptio"] = get("description");
  out["Citation"] = get("author");
  out["Bibliograp"] = get("bibliography");
  out["Cons_per_e"] = get("constructionPeriod");
  out["Itinerary"] = get("itinerary");
  out["Segment_s"] = get("segmentCertainty");
  out["Avg_Slope"] = get("avgSlope");
  out["passabilit"] = get("passability");
  out["Shape_Leng"] = get("lengthGeo");
  // The id comes from the properties' "_id" when present, otherwise from the feature's own "id",
  // otherwise null.
  out["InLine_FID"] = p.contains("_id") ? p.at("_id") : feature.value("id", json());
  out["MaxSimpTol"] = json();
  out["MinSimpTol"] = json();
  return out;
}

// Each position must be an array whose first two entries are finite numbers; any further entries
// are ignored. The error gives the position counted from 1.
Polyline polylineOf(const json& coordinates, const std::string& at) {
  if (!coordinates.is_array() || coordinates.size() < 2)
    throw std::runtime_error(at + "a line needs at least two positions");
  Polyline line;
  for (size_t i = 0; i < coordinates.size(); ++i) {
    const json& pos = coordinates[i];
    if (!pos.is_array() || pos.size() < 2 || !pos[0].is_number() || !pos[1].is_number() ||
        !std::isfinite(pos[0].get<double>()) || !std::isfinite(pos[1].get<double>()))
      throw std::runtime_error(at + "position " + std::to_string(i + 1) + " is not two finite numbers");
    line.emplace_back(pos[0].get<double>(), pos[1].get<double>());
  }
  return line;
}

std::vector<Polyline> polylinesOf(const json& geometry, const std::string& at) {
  if (!geometry.is_object()) throw std::runtime_error(at + "no geometry");
  std::string type = geometry.value("type", "");
  const json& coordinates = geometry.contains("coordinates") ? geometry.at("coordinates") : json();
  // A LineString gives one polyline and a MultiLineString one per member, each checked on its own.
  // Any other type fails.
  if (type == "LineString") return {polylineOf(coordinates, at)};
  if (type != "MultiLineString" || !coordinates.is_array())
    throw std::runtime_error(at + "geometry \"" + type + "\" is not a line");
  std::vector<Polyline> lines;
  for (const json& line : coordinates) lines.push_back(polylineOf(line, at));
  return lines;
}

// Each coordinate sequence passes to its line string. Each line string is then released from its
// owner into the multi-line collection, which takes ownership of all of them, and the returned
// pointer owns the whole.
GeomPtr geosLines(const Geos& geos, const std::vector<Polyline>& lines) {
  GEOSContextHandle_t h = geos.handle();
  std::vector<GEOSGeometry*> parts;
  for (const Polyline& line : lines) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(line.size()), 2);
    for (size_t i = 0; i < line.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, unsigned(i), line[i].first, line[i].second);
    parts.push_back(own(geos, GEOSGeom_createLineString_r(h, seq), "making a line").release());
  }
  return own(geos, GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), unsigned(parts.size())),
             "making lines");
}

// Lines as rounded position lists; parts that rounding shrinks to a point are dropped.
std::vector<std::string> roundedLines(const Geos& geos, const GEOSGeometry* g) {
  GEOSContextHandle_t h = geos.handle();
  std::vector<std::string> out;
  for (int i = 0, n = GEOSGetNumGeometries_r(h, g); i < n; ++i) {
    const GEOSGeometry* part = GEOSGetGeometryN_r(h, g, i);
    // Parts of any other type are skipped.
    if (GEOSGeomTypeId_r(h, part) != GEOS_LINESTRING) continue;
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, part);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(h, seq, &size);
    std::vector<std::pair<double, double>> points;
    for (unsigned k = 0; k < size; ++k) {
      double x, y;
      GEOSCoordSeq_getXY_r(h, seq, k, &x, &y);
      std::pair<double, double> p{roundDecimals(x, 5), roundDecimals(y, 5)};
      // Consecutive points that are equal after rounding are kept once. A part shorter than the
      // rounding step therefore shrinks to one point and is dropped below.
      if (points.empty() || points.back() != p) points.push_back(p);
    }
    if (points.size() < 2) continue;
    std::string text = "[";
    for (size_t k = 0; k < points.size(); ++k)
      text += (k ? "," : "") + coordinatePair(points[k].first, points[k].second, 5);
    out.push_back(text + "]");
  }
  return out;
}

}  // namespace

RomanRoadSummary buildRomanRoads(const RomanRoadBuild& build) {
  // Only the length is checked: the snapshot must be ten characters.
  if (build.snapshot.size() != 10)
    throw std::runtime_error("snapshot \"" + build.snapshot + "\" is not of the form YYYY-MM-DD");
  Geos geos;
  GEOSContextHandle_t h = geos.handle();
  // land counts one ring of sea cells as land and is used for clipping. shore has no margin and is
  // used only to measure metres on land.
  const LandGrid land = LandGrid::read(build.land, kShoreCells, kIreland);
  const LandGrid shore = LandGrid::read(build.land, 0, kIreland);
  json doc = loadJson(build.source);
  if (doc.value("type", "") != "FeatureCollection" || !doc.contains("features") || !doc.at("features").is_array())
    throw std::runtime_error(build.source + ": not a GeoJSON FeatureCollection");

  RomanRoadSummary summary;
  std::string features;
  size_t number = 0;
  {
    for (const json& feature : doc.at("features")) {
      ++number;
      ++summary.read;
      const json& p = feature.contains("properties") && feature.at("properties").is_object() ? feature.at("properties")
                                                                                             : json::object();
      // The name is used only in error messages, and either key spelling is accepted.
      std::string name = p.contains("Name") && p.at("Name").is_string()   ? p.at("Name").get<std::string>()
                         : p.contains("name") && p.at("name").is_string() ? p.at("name").get<std::string>()
                                                                          : "";
      std::string at =
          build.source + ": feature " + std::to_string(number) + (name.empty() ? "" : " (" + name + ")") + ": ";
      ordered_json properties = shortProperties(p, feature, at);
      std::vector<Polyline> lines = polylinesOf(feature.contains("geometry") ? feature.at("geometry") : json(), at);
      std::vector<Polyline> onLand;
      for (const Polyline& line : lines) {
        // Metres on land are summed for the source lines before clipping and again for the kept
        // runs. The gap between the two totals shows how much land length clipping lost.
        summary.sourceOnLand += shore.metresOnLand(line);
        // clip can split one line into several runs at sea gaps, and each run becomes its own
        // line.
        for (Polyline& run : land.clip(line)) {
          summary.keptOnLand += shore.metresOnLand(run);
          onLand.push_back(std::move(run));
        }
      }
      std::vector<std::string> parts;
      if (!onLand.empty()) {
        GeomPtr clipped = geosLines(geos, onLand);
        // Merging joins clipped runs that share end points back into longer lines before
        // simplifying.
        GeomPtr merged = own(geos, GEOSLineMerge_r(h, clipped.get()), "joining clipped pieces");
        GeomPtr simple = own(geos, GEOSSimplify_r(h, merged.get(), kTolerance), "simplifying");
        parts = roundedLines(geos, simple.get());
      }
      if (parts.empty()) {
        ++summary.dropped;  // wholly at sea or off Great Britain
        continue;
      }
      std::string geometry;
      // A single part is written as a LineString. Several parts are written as a MultiLineString
      // and counted in multiLines.
      if (parts.size() == 1) {
        geometry = "{\"type\":\"LineString\",\"coordinates\":" + parts[0] + "}";
      } else {
        geometry = "{\"type\":\"MultiLineString\",\"coordinates\":[";
        for (size_t i = 0; i < parts.size(); ++i) geometry += (i ? "," : "") + parts[i];
        geometry += "]}";
        ++summary.multiLines;
      }
      std::string props;
      try {
        // dump throws on strings that are not valid UTF-8, and the error is rethrown with the
        // feature's location.
        props = properties.dump();
      } catch (const json::exception&) {
        throw std::runtime_error(at + "a property is not valid UTF-8");
      }
      // The first feature starts with a newline and each later one with a comma and a newline. So
      // every feature sits on its own line, with no trailing comma.
      features += std::string(features.empty() ? "\n" : ",\n") + "{\"type\":\"Feature\",\"geometry\":" + geometry +
                  ",\"properties\":" + props + "}";
      ++summary.features;
    }
  }

  ordered_json boundary;
  boundary["source"] =
      "GSHHG 2.3.7 full-resolution shoreline (Debian gmt-gshhg-full), as a 3 arc-second land grid made with GMT "
      "grdlandmask";
  boundary["licence"] = "LGPL-3.0-or-later";
  boundary["attribution"] =
      "Wessel, P. and Smith, W. H. F. 1996. A global, self-consistent, hierarchical, high-resolution shoreline "
      "database. J. Geophys. Res. 101(B4), 8741-8743.";
  // Built as text rather than dumped, to keep this field order and line layout. The geometry
  // strings of the features are already final.
  std::string text =
      "{\"type\":\"FeatureCollection\",\n\"snapshot\":" + jsonString(build.snapshot) +
      ",\n\"source\":\"https://doi.org/10.5281/zenodo.17122148\",\n\"licence\":\"CC BY 4.0\",\n\"attribution\":" +
      jsonString(kCitation) + ",\n\"adaptation\":" + jsonString(kAdaptation) + ",\n\"boundaries\":[" + boundary.dump() +
      "],\n\"features\":[" + features + "\n]}\n";
  writeTextFile(build.out, text);
  // bytes is the size of the written file.
  summary.bytes = text.size();
  return summary;
}

}  // namespace corvane::data
