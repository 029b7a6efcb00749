/*
 * Opens a vector file with GDAL, checks that its first layer uses British National Grid or WGS84,
 * and passes each feature of that layer to a callback. Each feature carries its attributes as text
 * and its geometry as GEOS. crsOf decides the coordinate system, and readVectorSource converts
 * geometries by way of WKB. SourceFeature::field looks up attributes without regard to case.
 */
#include "vector_source.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <vector>

namespace corvane::data {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// OSRAutoIdentifyEPSG lets a definition with no authority code still match by its parameters. A
// system that does not match is reported by its code or, if it has none, by the first 80
// characters of its WKT.
SourceCrs crsOf(OGRSpatialReferenceH srs, const std::string& path) {
  if (!srs) throw std::runtime_error(path + ": the layer names no coordinate system");
  OSRAutoIdentifyEPSG(srs);
  const char* code = OSRGetAuthorityCode(srs, nullptr);
  const char* name = OSRGetAuthorityName(srs, nullptr);
  std::string authority = name ? name : "", number = code ? code : "";
  if (authority == "EPSG" && number == "27700") return SourceCrs::BritishGrid;
  if ((authority == "EPSG" && number == "4326") || (authority == "OGC" && number == "CRS84")) return SourceCrs::Wgs84;
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  std::string text = wkt ? std::string(wkt).substr(0, 80) : "unknown";
  CPLFree(wkt);
  throw std::runtime_error(path + ": coordinate system " + (number.empty() ? text : authority + ":" + number) +
                           " is neither EPSG:27700 (British National Grid) nor WGS84");
}

}  // namespace

// Linear scan over lowercased names. If two keys differ only in case, the one first in map order
// is returned.
std::optional<std::string> SourceFeature::field(const std::string& name) const {
  std::string wanted = lower(name);
  for (const auto& [key, value] : fields)
    if (lower(key) == wanted) return value;
  return std::nullopt;
}

SourceLayer readVectorSource(const Geos& geos, const std::string& path,
                             const std::function<void(const SourceLayer&, SourceFeature&)>& each) {
  // Runs once per process. It registers GDAL's drivers and silences GDAL's console messages;
  // errors are read back later with CPLGetLastErrorMsg.
  static const bool registered = [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    return true;
  }();
  (void)registered;
  std::string open = path;
  // The /vsizip/ prefix makes GDAL read inside the archive. The extension test ignores case.
  if (lower(path).ends_with(".zip") && !path.starts_with("/vsizip/")) open = "/vsizip/" + path;
  // Clears any earlier GDAL message so a failed open reports its own reason.
  CPLErrorReset();
  std::unique_ptr<void, decltype(&GDALClose)> dataset(
      GDALOpenEx(open.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr), GDALClose);
  if (!dataset) {
    std::string why = CPLGetLastErrorMsg();
    throw std::runtime_error(path + ": cannot be read as vector data" + (why.empty() ? "" : ": " + why));
  }
  if (GDALDatasetGetLayerCount(dataset.get()) < 1) throw std::runtime_error(path + ": holds no layer");
  OGRLayerH layer = GDALDatasetGetLayer(dataset.get(), 0);
  SourceLayer info{path, crsOf(OGR_L_GetSpatialRef(layer), path), 0};
  OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
  int fieldCount = OGR_FD_GetFieldCount(definition);
  OGR_L_ResetReading(layer);
  while (OGRFeatureH raw = OGR_L_GetNextFeature(layer)) {
    std::unique_ptr<void, decltype(&OGR_F_Destroy)> feature(raw, OGR_F_Destroy);
    SourceFeature out;
    // The counter gives each feature its 1-based number and ends as the layer total that is
    // returned.
    out.number = ++info.features;
    for (int i = 0; i < fieldCount; ++i)
      if (OGR_F_IsFieldSetAndNotNull(raw, i))
        out.fields[OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, i))] = OGR_F_GetFieldAsString(raw, i);
    if (OGRGeometryH g = OGR_F_GetGeometryRef(raw)) {
      // Curved outlines become straight segments; everything else is unchanged.
      std::unique_ptr<void, decltype(&OGR_G_DestroyGeometry)> linear(OGR_G_GetLinearGeometry(g, 0, nullptr),
                                                                     OGR_G_DestroyGeometry);
      if (!linear) throw std::runtime_error(path + ": feature " + std::to_string(out.number) + ": unreadable geometry");
      std::vector<unsigned char> wkb(OGR_G_WkbSize(linear.get()));
      // Little-endian WKB carries the geometry from GDAL to GEOS. The GEOS geometry is freed with
      // the same context handle.
      OGR_G_ExportToWkb(linear.get(), wkbNDR, wkb.data());
      GEOSGeometry* geometry = GEOSGeomFromWKB_buf_r(geos.handle(), wkb.data(), wkb.size());
      if (!geometry)
        throw std::runtime_error(path + ": feature " + std::to_string(out.number) + ": unreadable geometry");
      out.geometry = GeomPtr(geometry, GeomDeleter{geos.handle()});
    }
    // The feature is passed by reference, so the callback may move its geometry or fields out.
    each(info, out);
  }
  return info;
}

}  // namespace corvane::data
