#include "relief/gdal_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace corvane::relief {
namespace {

template <typename Call>
bool resolve(void* handle, const char* name, Call& call, std::string& error) {
  call = reinterpret_cast<Call>(dlsym(handle, name));
  if (!call) error = std::string("no ") + name + " in it";
  return call != nullptr;
}

}  // namespace

std::unique_ptr<const GdalLibrary> loadGdalLibrary(const char* fileName, std::string& error) {
  error.clear();
  // Never closed: GDAL keeps threads and drivers that cannot be unloaded safely.
  void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : "cannot be loaded";
    return nullptr;
  }
  auto gdal = std::make_unique<GdalLibrary>();
  const bool all =
      resolve(handle, "GDALAllRegister", gdal->allRegister, error) &&
      resolve(handle, "VSIFileFromMemBuffer", gdal->fileFromMemBuffer, error) &&
      resolve(handle, "VSIFCloseL", gdal->closeFile, error) && resolve(handle, "VSIUnlink", gdal->unlink, error) &&
      resolve(handle, "CPLPushErrorHandler", gdal->pushErrorHandler, error) &&
      resolve(handle, "CPLPopErrorHandler", gdal->popErrorHandler, error) &&
      resolve(handle, "CPLQuietErrorHandler", gdal->quietErrorHandler, error) &&
      resolve(handle, "GDALOpenEx", gdal->openEx, error) && resolve(handle, "GDALClose", gdal->close, error) &&
      resolve(handle, "GDALGetRasterCount", gdal->rasterCount, error) &&
      resolve(handle, "GDALGetRasterXSize", gdal->rasterXSize, error) &&
      resolve(handle, "GDALGetRasterYSize", gdal->rasterYSize, error) &&
      resolve(handle, "GDALGetGeoTransform", gdal->geoTransform, error) &&
      resolve(handle, "GDALGetRasterBand", gdal->rasterBand, error) &&
      resolve(handle, "GDALGetRasterNoDataValue", gdal->noDataValue, error) &&
      resolve(handle, "GDALRasterIO", gdal->rasterIO, error) &&
      resolve(handle, "OSRNewSpatialReference", gdal->newSpatialReference, error) &&
      resolve(handle, "OSRImportFromEPSG", gdal->importFromEpsg, error) &&
      resolve(handle, "OSRSetAxisMappingStrategy", gdal->setAxisMappingStrategy, error) &&
      resolve(handle, "OSRDestroySpatialReference", gdal->destroySpatialReference, error) &&
      resolve(handle, "OCTNewCoordinateTransformation", gdal->newTransformation, error) &&
      resolve(handle, "OCTTransform", gdal->transform, error) &&
      resolve(handle, "OCTDestroyCoordinateTransformation", gdal->destroyTransformation, error);
  if (!all) return nullptr;
  gdal->allRegister();
  return gdal;
}

const GdalLibrary* gdalLibrary() {
  static const std::unique_ptr<const GdalLibrary> system = [] {
    std::string error;
    auto gdal = loadGdalLibrary(CORVANE_GDAL_LIBRARY, error);
    if (!gdal)
      std::fprintf(stderr, "corvane-maps: England's 1 m model is not used: GDAL (%s) %s\n", CORVANE_GDAL_LIBRARY,
                   error.c_str());
    return gdal;
  }();
  return system.get();
}

}  // namespace corvane::relief
