/*
 * Counts distinct heritage records per 1 km square of the British National Grid and writes the
 * squares that reach the threshold as JSON. layoutOf picks the id field, source, credit and unit
 * for the kind. buildDensity reads every feature through readVectorSource and maps its bounding
 * box onto squares. It tests each candidate square against the geometry with GEOS and gathers ids
 * per square in a set, so a repeated id counts once. Kept squares are turned back into
 * longitude/latitude centres and written with their counts and the metadata.
 */
#include "density_build.h"

#include "british_grid.h"
#include "heritage_output.h"
#include "vector_source.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace corvane::data {
namespace {

// Square side in grid metres. Indices are floor(coordinate / kSquare), so 1500 m falls in square 1
// and -1 m in square -1.
constexpr double kSquare = 1000;

struct Layout {
  const char* idField;
  const char* source;
  const char* attribution;
  const char* unit;
};

Layout layoutOf(DensityKind kind, const std::string& year) {
  // Static so that the returned c_str pointer outlives the call. Each England call rewrites it
  // with the given year.
  static std::string englandCredit;
  if (kind == DensityKind::EnglandDesignations) {
    englandCredit = "© Historic England " + year +
                    ". Contains Ordnance Survey data © Crown copyright and database right " + year + ".";
    return {"ListEntry", "https://historicengland.org.uk/listing/the-list/data-downloads/", englandCredit.c_str(),
            "Distinct scheduled monument designations"};
  }
  return {
      "nprn",
      "https://datamap.gov.wales/geoserver/ows?service=WFS&version=2.0.0&request=GetFeature"
      "&typeNames=geonode:rcahmw_nmrw_terrestrialsites_rcahmw_bng&outputFormat=application/json",
      "This site data is from the National Monuments Record of Wales (NMRW), produced by the Royal Commission on the "
      "Ancient and Historical Monuments of Wales (RCAHMW). © Crown Database Right: RCAHMW, licensed under the Open "
      "Government Licence 3.0.",
      "Distinct NMRW terrestrial site records (filtered public subset)"};
}

std::string trim(const std::string& text) {
  // An empty or all-whitespace text finds no non-space character (npos) and yields the empty
  // string.
  size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

DensitySummary buildDensity(const DensityBuild& build) {
  // Only the length is checked. The first four characters are then taken as the year for the
  // credit line.
  if (build.snapshot.size() != 10)
    throw std::runtime_error("snapshot \"" + build.snapshot + "\" is not of the form YYYY-MM-DD");
  Layout layout = layoutOf(build.kind, build.snapshot.substr(0, 4));
  Geos geos;
  GEOSContextHandle_t h = geos.handle();
  // std::map orders squares by column then row, which fixes the order of cells in the output. The
  // set per square drops duplicate ids.
  std::map<std::pair<long, long>, std::set<std::string>> squares;  // (column, row) -> record ids
  DensitySummary summary;
  build.progress("reading " + build.source);
  readVectorSource(geos, build.source, [&](const SourceLayer& layer, SourceFeature& f) {
    std::string at = layer.path + ": feature " + std::to_string(f.number) + ": ";
    // The coordinate system is checked on every feature, before its id or geometry is read.
    if (layer.crs != SourceCrs::BritishGrid)
      throw std::runtime_error(layer.path + ": expected British National Grid (EPSG:27700) coordinates");
    std::string id = trim(f.field(layout.idField).value_or(""));
    // Records without a reference or a position cannot be counted.
    if (id.empty() || !f.geometry || GEOSisEmpty_r(h, f.geometry.get())) {
      ++summary.excluded;
      return;
    }
    ++summary.records;
    double minX, minY, maxX, maxY;
    if (!GEOSGeom_getXMin_r(h, f.geometry.get(), &minX) || !GEOSGeom_getYMin_r(h, f.geometry.get(), &minY) ||
        !GEOSGeom_getXMax_r(h, f.geometry.get(), &maxX) || !GEOSGeom_getYMax_r(h, f.geometry.get(), &maxY) ||
        !std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
      throw std::runtime_error(at + "geometry without finite bounds");
    // Boxes reaching more than 1000 km below the grid origin or beyond 2000 km are rejected. This
    // also caps how many squares one record's box can span.
    if (minX < -1e6 || maxX > 2e6 || minY < -1e6 || maxY > 2e6)
      throw std::runtime_error(at + "position far outside the British National Grid");
    // Example: minX 1500 and maxX 3200 give columns 1 to 3.
    long c0 = long(std::floor(minX / kSquare)), c1 = long(std::floor(maxX / kSquare));
    long r0 = long(std::floor(minY / kSquare)), r1 = long(std::floor(maxY / kSquare));
    // A geometry inside a single square needs no intersection test. Otherwise every square of the
    // bounding box is tested, since a box can cover squares the shape itself misses.
    bool single = c0 == c1 && r0 == r1;
    // A record counts once in every square its geometry meets.
    for (long c = c0; c <= c1; ++c)
      for (long r = r0; r <= r1; ++r) {
        if (!single) {
          GeomPtr square =
              own(geos, GEOSGeom_createRectangle_r(h, c * kSquare, r * kSquare, (c + 1) * kSquare, (r + 1) * kSquare),
                  "square");
          // Any result other than 1 skips the square: 0 means disjoint and 2 means GEOS reported
          // an error.
          if (GEOSIntersects_r(h, f.geometry.get(), square.get()) != 1) continue;
        }
        squares[{c, r}].insert(id);
      }
  });

  BritishGrid grid;
  std::string cells;
  for (const auto& [key, ids] : squares) {
    // Squares with fewer than kDensityThreshold distinct ids are left out and not counted in
    // summary.cells.
    if (ids.size() < size_t(kDensityThreshold)) continue;
    // The centre of square (c, r) is ((c+0.5)*1000, (r+0.5)*1000) metres. For example, square
    // (530, 180) becomes (530500, 180500) before conversion.
    LonLat centre = grid.toWgs84((key.first + 0.5) * kSquare, (key.second + 0.5) * kSquare);
    // substr(1) drops the "[" of "[lon,lat]" and pop_back drops its "]", so the count lands inside
    // the same brackets as [lon,lat,count]. The first cell gets a leading newline, later ones a
    // comma and newline.
    cells += std::string(cells.empty() ? "\n" : ",\n") + "  [" + coordinatePair(centre.lon, centre.lat, 5).substr(1);
    cells.pop_back();
    cells += "," + std::to_string(ids.size()) + "]";
    ++summary.cells;
  }
  std::string text = "{\n";
  text += "  \"snapshot\": " + jsonString(build.snapshot) + ",\n";
  text += "  \"source\": " + jsonString(layout.source) + ",\n";
  text += "  \"licence\": \"OGL 3.0\",\n";
  text += "  \"attribution\": " + jsonString(layout.attribution) + ",\n";
  text += "  \"grid\": \"EPSG:27700 1000m\",\n";
  text += "  \"threshold\": " + std::to_string(kDensityThreshold) + ",\n";
  text += "  \"unit\": " + jsonString(layout.unit) + ",\n";
  text += "  \"excluded\": " + std::to_string(summary.excluded) + ",\n";
  // An empty cell list is written as [] on one line. Otherwise the closing bracket goes on its own
  // indented line.
  text += "  \"cells\": [" + cells + (cells.empty() ? "]\n" : "\n  ]\n") + "}\n";
  writeTextFile(build.out, text);
  // The byte count is the length of the text just written, not a size read back from disk.
  summary.bytes = text.size();
  return summary;
}

}  // namespace corvane::data
