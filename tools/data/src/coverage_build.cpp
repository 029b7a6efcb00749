/*
 * Builds the page's coverage modules, each a generated .js file in the output directory holding a
 * ring set, outlines or tile rows. buildCoverage checks the requested names, then runs
 * CoverageBuilder::build for each selected module in the table's order. One builder serves the
 * whole run, so the countries topology is read once on first use, and Austria's region is built
 * once for at-als, at-abroad and outlines. Most modules clip in degrees, project to metres around
 * a chosen latitude to grow, band, simplify and drop small parts, then project back to degrees.
 * Each file is written under a .partial name and renamed into place.
 */
#include "coverage_build.h"

#include "geos_context.h"
#include "page_modules.h"
#include "ring_set.h"
#include "shapes.h"
#include "sources.h"
#include "tile_rows.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>

namespace corvane::data {
namespace {

// Source line shared by every module built from the countries topology.
constexpr const char* kNaturalEarth =
    "Source: Natural Earth 1:10m admin-0 countries (public domain), via npm world-atlas countries-10m.json.";

// A country's outline and everything around it, in the metres of a projection centred on it.
struct Region {
  // Converts between degrees and the metres that area and others are held in; results must go back
  // to degrees through this same projection.
  LocalProjection projection;
  GeomPtr area;    // metres
  GeomPtr others;  // the other countries' land near it, metres
};

class CoverageBuilder {
 public:
  CoverageBuilder(const CoverageSources& sources, std::string outDir, std::function<void(const std::string&)> progress)
      : sources_(sources), outDir_(std::move(outDir)), progress_(std::move(progress)) {}

  // Every name in coverageModuleNames needs a branch here. A name listed there but missing here
  // throws partway through a build, after earlier modules have been written.
  void build(const std::string& name) {
    if (name == "us-lower48") usLower48();
    else if (name == "nl-ahn") netherlands(false);
    else if (name == "nl-abroad") netherlands(true);
    else if (name == "nz-linz") newZealand();
    else if (name == "ca-hrdem") canadaHrdem();
    else if (name == "ca-land") canadaLand();
    else if (name == "dk-dhm") denmark(false);
    else if (name == "dk-abroad") denmark(true);
    else if (name == "at-als") austria();
    else if (name == "at-abroad") austriaAbroad();
    else if (name == "outlines") outlines();
    else if (name == "france-coverage") franceCoverage();
    else throw std::runtime_error("no such module: " + name);
  }

 private:
  // Reads the countries topology on the first call and keeps it for the builder's lifetime, so the
  // returned reference stays valid across modules.
  const std::vector<Feature>& countries() {
    if (!countries_) {
      progress_("reading " + sources_.countries);
      countries_ = readTopology(geos_, loadJson(sources_.countries), "countries");
    }
    return *countries_;
  }

  // Linear search by feature id; the first match wins, and a missing id throws naming the source
  // file.
  const Feature& country(const std::string& id) {
    for (const Feature& f : countries())
      if (f.id == id) return f;
    throw std::runtime_error("country " + id + " is missing from " + sources_.countries);
  }

  // The country cut to `box` (dropping far-away territories), with its neighbours' land.
  Region region(const std::string& id, const Box& box, double centreLatitude) {
    // The clip drops territories outside box. The shape is still in degrees here, so the 0.5
    // buffer is half a degree, and it sets how far away a neighbour may be and still count as
    // near.
    GeomPtr area = clipToBox(geos_, country(id).shape.get(), box);
    GeomPtr reach = own(geos_, GEOSBuffer_r(geos_.handle(), area.get(), 0.5, 4), "reaching out");
    std::vector<GeomPtr> near;
    // The cheap envelope test runs before the exact intersects test. Each near neighbour is
    // clipped to a box 2 degrees wider than the country's on every side, so its land reaches past
    // the country's own box.
    for (const Feature& f : countries())
      if (f.id != id && envelopesMeet(geos_, f.shape.get(), reach.get()) &&
          intersects(geos_, f.shape.get(), reach.get()))
        near.push_back(clipToBox(geos_, f.shape.get(), {box.west - 2, box.south - 2, box.east + 2, box.north + 2}));
    GeomPtr others = unionAll(geos_, std::move(near));
    // Both shapes are projected around centreLatitude, so widths and tolerances in the steps below
    // are in metres.
    LocalProjection projection(centreLatitude);
    return Region{projection, projection.toMetres(geos_, area.get()), projection.toMetres(geos_, others.get())};
  }

  // Land within `width` of the area's land borders, on both sides.
  GeomPtr borderBand(const Region& r, double width, double tolerance) {
    // width and tolerance are metres; the band reaches width to both sides of the shared border
    // lines.
    GeomPtr border = sharedBorder(geos_, r.area.get(), r.others.get(), 50);
    GeomPtr b = band(geos_, border.get(), width);
    return simplify(geos_, b.get(), tolerance);
  }

  void writeRingSet(const std::string& name, const RingSetScript& script, const Region& r, const GEOSGeometry* metres,
                    double cellDegrees = 0) {
    // Projects back with the region's own projection before the degrees overload cuts and writes
    // the shape.
    GeomPtr degrees = r.projection.toDegrees(geos_, metres);
    writeRingSet(name, script, degrees.get(), cellDegrees);
  }

  // Large outlines are cut into grid cells: the page's test then walks only the few short
  // rings in the point's latitude band east of it, instead of a whole coastline.
  void writeRingSet(const std::string& name, RingSetScript script, const GEOSGeometry* degrees,
                    double cellDegrees = 0) {
    GeomPtr cut;
    // Cutting adds a line to the script's about text, which is why script is taken by value in
    // this overload.
    if (cellDegrees > 0) {
      cut = cutIntoCells(geos_, degrees, cellDegrees);
      degrees = cut.get();
      script.about.push_back("Cut along a " + formatCoordinate(cellDegrees, 2) +
                             "-degree grid so that each test walks only the short rings near the point.");
    }
    RingSet set = ringSetOf(geos_, degrees, script.decimals);
    // An empty result is an error rather than an empty module.
    if (set.rings.empty()) throw std::runtime_error(name + " came out empty");
    progress_(name + ": " + std::to_string(set.rings.size()) + " rings, " + std::to_string(set.pointCount()) +
              " points");
    write(name, ringSetScript(script, set));
  }

  void write(const std::string& name, const std::string& text) {
    std::filesystem::path target = std::filesystem::path(outDir_) / (name + ".js");
    std::filesystem::path partial = target;
    partial += ".partial";
    {
      // The text goes to name.js.partial and is then renamed over name.js, so a failed write
      // leaves any earlier name.js untouched; the inner block closes the file before the rename.
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) throw std::runtime_error("cannot write " + partial.string());
    }
    std::filesystem::rename(partial, target);
    // The size is reported in whole KiB, rounded down: 3000 bytes shows as 2.
    progress_("wrote " + target.string() + " (" + std::to_string(text.size() / 1024) + " KiB)");
  }

  void usLower48() {
    progress_("reading " + sources_.usStates);
    std::vector<Feature> states = readTopology(geos_, loadJson(sources_.usStates), "states");
    // These ids are left out of the merge, and exactly 49 features must remain or the build stops.
    static const std::set<std::string> offMainland = {"02", "15", "60", "66", "69", "72", "78"};
    std::vector<GeomPtr> lower48;
    for (Feature& s : states)
      if (!offMainland.contains(s.id)) lower48.push_back(std::move(s.shape));
    if (lower48.size() != 49)
      throw std::runtime_error("expected 48 states and DC, found " + std::to_string(lower48.size()));
    GeomPtr merged = unionAll(geos_, std::move(lower48));
    LocalProjection projection(38);
    // The merged states are handled in metres around 38 degrees north and go back to degrees with
    // the same projection.
    GeomPtr metres = projection.toMetres(geos_, polygonalPart(geos_, merged.get()).get());
    GeomPtr kept = dropSmallParts(geos_, simplify(geos_, metres.get(), 600).get(), 4e6);
    GeomPtr degrees = projection.toDegrees(geos_, kept.get());
    writeRingSet(
        "us-lower48",
        {"US_LOWER48",
         "inUSLower48",
         true,
         4,
         {"The contiguous United States: the 48 states and the District of Columbia with their islands.",
          "Source: US Census Bureau cartographic boundaries (public domain), via npm us-atlas states-10m.json.",
          "Built: the states other than Alaska, Hawaii and the territories merged, simplified to 600 m,",
          "islands under 4 km2 dropped; longitude, latitude pairs with 4 decimals."}},
        degrees.get(), 2);
  }

  void netherlands(bool abroad) {
    // The Netherlands region is rebuilt for each of nl-ahn and nl-abroad, unlike Austria's, which
    // is cached.
    Region nl = region("528", {-10, 45, 20, 60}, 52.2);
    if (!abroad) {
      // growOverSea is given the neighbours' land, so the 3 km growth stays off it, as the module
      // text says.
      GeomPtr grown = growOverSea(geos_, nl.area.get(), nl.others.get(), 3000);
      GeomPtr kept = dropSmallParts(geos_, simplify(geos_, grown.get(), 40).get(), 1e5);
      writeRingSet(
          "nl-ahn",
          {"NL_AHN",
           "inNetherlands",
           true,
           4,
           {"The enhanced-view area of the Netherlands: the European Netherlands grown by 3 km over the sea",
            "(not into Belgium or Germany), standing in for the coverage of the AHN elevation model.", kNaturalEarth,
            "Built: grown 3 km, simplified to 40 m; longitude, latitude pairs with 4 decimals."}},
          nl, kept.get(), 0.5);
    } else {
      // Unlike nl-ahn, this passes false in the script's third field and no cell size, so the band
      // is written uncut.
      GeomPtr b = borderBand(nl, 8000, 60);
      writeRingSet("nl-abroad",
                   {"NL_ABROAD",
                    "nearAbroadNL",
                    false,
                    4,
                    {"Near the Dutch land borders: everything within 8 km of the border with Belgium and Germany,",
                     "on both sides of it.", kNaturalEarth,
                     "Built: the shared border lines buffered by 8 km, simplified to 60 m; 4 decimals."}},
                   nl, b.get());
    }
  }

  void denmark(bool abroad) {
    Region dk = region("208", {0, 50, 20, 60}, 56);
    if (!abroad) {
      // Natural Earth's generalised coast lies up to about 1 km inland of the real one (off
      // Copenhagen, for one), so 3 km over its coast gives the model's 2 km of sea.
      GeomPtr grown = growOverSea(geos_, dk.area.get(), dk.others.get(), 3000);
      GeomPtr kept = dropSmallParts(geos_, simplify(geos_, grown.get(), 60).get(), 2e5);
      writeRingSet(
          "dk-dhm",
          {"DK_DHM",
           "inDenmark",
           true,
           4,
           {"Denmark with 2 km of sea: the area of the enhanced views from the Danish elevation model",
            "(DHM/Terraen), approximated by Denmark's land grown over the sea (not into Germany); the",
            "generalised coast lies up to about 1 km inland of the real one, so it is grown 3 km.", kNaturalEarth,
            "Built: grown 3 km, simplified to 60 m, islets under 0.2 km2 dropped; 4 decimals."}},
          dk, kept.get(), 0.5);
    } else {
      GeomPtr b = borderBand(dk, 8000, 60);
      writeRingSet("dk-abroad",
                   {"DK_ABROAD",
                    "nearAbroadDK",
                    false,
                    4,
                    {"Near Denmark's land border: everything within 8 km of the border with Germany, on both sides.",
                     kNaturalEarth, "Built: the shared border line buffered by 8 km, simplified to 60 m; 4 decimals."}},
                   dk, b.get());
    }
  }

  Region& austriaRegion() {
    // Built on first use and shared by at-als, at-abroad and outlines.
    if (!austria_) austria_.emplace(region("040", {5, 44, 20, 52}, 47.6));
    return *austria_;
  }

  void austria() {
    Region& at = austriaRegion();
    // The model's flights reach a little over the border all round.
    GeomPtr grown = grow(geos_, at.area.get(), 2200);
    GeomPtr s = simplify(geos_, grown.get(), 15);
    writeRingSet("at-als",
                 {"AT_ALS",
                  "inAustria",
                  true,
                  4,
                  {"Austria grown by 2.2 km, standing in for the extent of the BEV ALS-DGM 1 m airborne-laser",
                   "terrain model, which covers the country and a strip beyond its border: no open copy of the",
                   "model's own footprint is available here.", kNaturalEarth,
                   "Built: the national outline grown 2.2 km, simplified to 15 m; 4 decimals."}},
                 at, s.get(), 0.5);
  }

  void austriaAbroad() {
    Region& at = austriaRegion();
    // Inside, the strip where a view takes in the neighbour's ground; outside, the model's
    // strip beyond the border (see at-als) and a little more.
    GeomPtr border = sharedBorder(geos_, at.area.get(), at.others.get(), 50);
    // The area is passed so the band can tell inside from outside: 2100 m inwards, 3750 m
    // outwards.
    GeomPtr uneven = unevenBand(geos_, border.get(), at.area.get(), 2100, 3750);
    GeomPtr b = simplify(geos_, uneven.get(), 60);
    writeRingSet(
        "at-abroad",
        {"AT_ABROAD",
         "nearAbroadAT",
         false,
         4,
         {"Near Austria's borders: Austrian land within 2.1 km of the land border and foreign land within",
          "3.75 km of it (Austria has no coast, so this is a band along its whole outline with a hole inside).",
          kNaturalEarth, "Built: the border lines buffered by 2.1 km inwards and 3.75 km outwards, simplified to 60 m;",
          "4 decimals."}},
        at, b.get());
  }

  void outlines() {
    Region& at = austriaRegion();
    // Simplified to a point count rather than a tolerance. The result must stay a single ring, and
    // 5 decimals are used both for the ring set and in the script.
    GeomPtr border = simplifyToPoints(geos_, at.area.get(), 908);
    GeomPtr degrees = at.projection.toDegrees(geos_, border.get());
    RingSet set = ringSetOf(geos_, degrees.get(), 5);
    if (set.rings.size() != 1)
      throw std::runtime_error("Austria's border should be one ring, found " + std::to_string(set.rings.size()));
    progress_("outlines: austria, " + std::to_string(set.pointCount()) + " points");
    write("outlines", outlinesScript({"Outlines that relief tiles are clipped to.",
                                      "austria: the national border of Austria, one ring, for Austria's relief tiles.",
                                      kNaturalEarth, "Built: simplified to about 900 points; 5 decimals."},
                                     {{"austria", std::move(set)}}, 5));
  }

  void newZealand() {
    GeomPtr nz = clipToBox(geos_, country("554").shape.get(), {165, -48, 179.5, -34});
    LocalProjection projection(-41);
    GeomPtr metres = projection.toMetres(geos_, nz.get());
    // The buffer runs directly in metres with 8 segments per quarter circle, and only the
    // polygonal part is kept before simplifying at 150 m.
    GeomPtr grown = own(geos_, GEOSBuffer_r(geos_.handle(), metres.get(), 1000, 8), "growing");
    GeomPtr kept = dropSmallParts(geos_, simplify(geos_, polygonalPart(geos_, grown.get()).get(), 150).get(), 2e6);
    GeomPtr degrees = projection.toDegrees(geos_, kept.get());
    writeRingSet(
        "nz-linz",
        {"NZ_LINZ",
         "inNewZealand",
         true,
         4,
         {"New Zealand's main islands and the islands near them, grown by 1 km, standing in for the",
          "capture area of LINZ's 1 m elevation model: no open copy of that footprint is available here,",
          "so this claims coverage wherever there is land (the Chatham and subantarctic islands are left out).",
          kNaturalEarth, "Built: grown 1 km, simplified to 150 m, islands under 2 km2 dropped; 4 decimals."}},
        degrees.get(), 1);
  }

  // Canada within `box`, small islands dropped, simplified; in degrees.
  GeomPtr canadaIn(const Box& box, double tolerance, double minArea) {
    // Each call clips and projects Canada afresh. The two Canada modules differ only in box,
    // tolerance, minimum area and cell size.
    GeomPtr ca = clipToBox(geos_, country("124").shape.get(), box);
    LocalProjection projection(55);
    GeomPtr metres = projection.toMetres(geos_, ca.get());
    GeomPtr kept = dropSmallParts(geos_, metres.get(), minArea);
    return projection.toDegrees(geos_, simplify(geos_, kept.get(), tolerance).get());
  }

  void canadaHrdem() {
    GeomPtr degrees = canadaIn({-141.1, 41, -52, 74.74}, 700, 2.5e7);
    writeRingSet("ca-hrdem",
                 {"CA_HRDEM",
                  "inCanadaHRDEM",
                  true,
                  4,
                  {"Canada's land up to 74.74 N, standing in for the 1 m coverage of NRCan's HRDEM mosaic: no",
                   "open copy of the mosaic's footprint is available here, so this claims coverage wherever there",
                   "is land south of the mosaic's northern limit.", kNaturalEarth,
                   "Built: clipped at 74.74 N, islands under 25 km2 dropped, simplified to 700 m; 4 decimals."}},
                 degrees.get(), 3);
  }

  void canadaLand() {
    // The coarse version keeps only parts over 1e9 m², which is 1000 km², and uses 4-degree cells.
    GeomPtr degrees = canadaIn({-141.1, 41, -52, 84}, 5000, 1e9);
    writeRingSet("ca-land",
                 {"CA_LAND",
                  "inCanadaLand",
                  true,
                  3,
                  {"Canada's land (coarse: for telling Canada from its neighbours).", kNaturalEarth,
                   "Built: islands under 1000 km2 dropped, simplified to 5 km; 3 decimals."}},
                 degrees.get(), 4);
  }

  void franceCoverage() {
    progress_("reading " + sources_.franceOutline);
    // France comes from its own GeoJSON source rather than the countries topology, and is written
    // as zoom-10 tile rows rather than rings.
    std::vector<Feature> parts = readGeoJson(geos_, loadJson(sources_.franceOutline));
    std::vector<GeomPtr> shapes;
    for (Feature& f : parts) shapes.push_back(std::move(f.shape));
    GeomPtr france = unionAll(geos_, std::move(shapes));
    TileRows rows = tileRowsMeeting(geos_, france.get(), 10);
    size_t ranges = 0;
    // Counts column ranges over all rows for the progress line: two rows holding 3 and 1 ranges
    // report 2 rows and 4 ranges.
    for (const auto& [row, r] : rows) ranges += r.size();
    progress_("france-coverage: " + std::to_string(rows.size()) + " rows, " + std::to_string(ranges) + " ranges");
    write("france-coverage",
          franceCoverageScript(
              {"Where IGN's relief services have data in metropolitan France: rows maps a zoom-10 tile",
               "row to the inclusive column ranges [first, last] of zoom-10 tiles that meet the country.",
               "Standing in for IGN's own coverage, which is not available here: every tile touching",
               "metropolitan France (Corsica included) counts as covered.",
               "Source: IGN Admin Express via gregoiredavid/france-geojson metropole outline (Licence Ouverte)."},
              rows));
  }

  // geos_ is declared first, so it is constructed before, and destroyed after, the geometries held
  // in countries_ and austria_.
  Geos geos_;
  CoverageSources sources_;
  std::string outDir_;
  std::function<void(const std::string&)> progress_;
  std::optional<std::vector<Feature>> countries_;
  std::optional<Region> austria_;
};

}  // namespace

// The order here is the build order, and build must have a branch for each name.
const std::vector<std::string>& coverageModuleNames() {
  static const std::vector<std::string> names = {"us-lower48", "nl-ahn",    "nl-abroad", "nz-linz",
                                                 "ca-hrdem",   "ca-land",   "dk-dhm",    "dk-abroad",
                                                 "at-als",     "at-abroad", "outlines",  "france-coverage"};
  return names;
}

void buildCoverage(const CoverageSources& sources, const std::string& outDir, const std::set<std::string>& only,
                   const std::function<void(const std::string&)>& progress) {
  // All names are checked before anything is built, so a misspelt module fails without writing any
  // file.
  for (const std::string& name : only)
    if (std::find(coverageModuleNames().begin(), coverageModuleNames().end(), name) == coverageModuleNames().end())
      throw std::runtime_error("no such module: " + name);
  std::filesystem::create_directories(outDir);
  CoverageBuilder builder(sources, outDir, progress);
  // An empty only set builds every module.
  for (const std::string& name : coverageModuleNames())
    if (only.empty() || only.contains(name)) builder.build(name);
}

}  // namespace corvane::data
