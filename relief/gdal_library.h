// The GDAL calls the relief engine makes, taken from the system's GDAL when England's 1 m
// model is first read. Linked in, GDAL and the seventy libraries it stands on would load at
// every start of the program, before its window could open.
#pragma once

#include <gdal.h>
#include <ogr_srs_api.h>

#include <memory>
#include <string>

namespace corvane::relief {

// Each call the engine makes: its member below, then its name in GDAL. The struct and the loader
// are both made from this one list, so a call cannot be declared and left unloaded.
#define CORVANE_GDAL_CALLS(CALL)                            \
  CALL(allRegister, GDALAllRegister)                        \
  CALL(fileFromMemBuffer, VSIFileFromMemBuffer)             \
  CALL(closeFile, VSIFCloseL)                               \
  CALL(unlink, VSIUnlink)                                   \
  CALL(pushErrorHandler, CPLPushErrorHandler)               \
  CALL(popErrorHandler, CPLPopErrorHandler)                 \
  CALL(quietErrorHandler, CPLQuietErrorHandler)             \
  CALL(openEx, GDALOpenEx)                                  \
  CALL(close, GDALClose)                                    \
  CALL(rasterCount, GDALGetRasterCount)                     \
  CALL(rasterXSize, GDALGetRasterXSize)                     \
  CALL(rasterYSize, GDALGetRasterYSize)                     \
  CALL(geoTransform, GDALGetGeoTransform)                   \
  CALL(rasterBand, GDALGetRasterBand)                       \
  CALL(noDataValue, GDALGetRasterNoDataValue)               \
  CALL(rasterIO, GDALRasterIO)                              \
  CALL(newSpatialReference, OSRNewSpatialReference)         \
  CALL(importFromEpsg, OSRImportFromEPSG)                   \
  CALL(setAxisMappingStrategy, OSRSetAxisMappingStrategy)   \
  CALL(destroySpatialReference, OSRDestroySpatialReference) \
  CALL(newTransformation, OCTNewCoordinateTransformation)   \
  CALL(transform, OCTTransform)                             \
  CALL(destroyTransformation, OCTDestroyCoordinateTransformation)

struct GdalLibrary {
#define CORVANE_GDAL_MEMBER(member, symbol) decltype(&symbol) member = nullptr;
  CORVANE_GDAL_CALLS(CORVANE_GDAL_MEMBER)
#undef CORVANE_GDAL_MEMBER
};

// Loads the library file and every call above, with its drivers registered; nullptr and a
// reason when the file or one of the calls is missing.
std::unique_ptr<const GdalLibrary> loadGdalLibrary(const char* fileName, std::string& error);

// The system's GDAL, loaded on first use and kept; nullptr when this machine lacks it (said
// once on stderr), and England's 1 m model is then not used.
const GdalLibrary* gdalLibrary();

}  // namespace corvane::relief
