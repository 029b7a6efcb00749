// The GDAL calls the relief engine makes, taken from the system's GDAL when England's 1 m
// model is first read. Linked in, GDAL and the seventy libraries it stands on would load at
// every start of the program, before its window could open.
#pragma once

#include <gdal.h>
#include <ogr_srs_api.h>

#include <memory>
#include <string>

namespace corvane::relief {

struct GdalLibrary {
  decltype(&GDALAllRegister) allRegister = nullptr;
  decltype(&VSIFileFromMemBuffer) fileFromMemBuffer = nullptr;
  decltype(&VSIFCloseL) closeFile = nullptr;
  decltype(&VSIUnlink) unlink = nullptr;
  decltype(&CPLPushErrorHandler) pushErrorHandler = nullptr;
  decltype(&CPLPopErrorHandler) popErrorHandler = nullptr;
  decltype(&CPLQuietErrorHandler) quietErrorHandler = nullptr;
  decltype(&GDALOpenEx) openEx = nullptr;
  decltype(&GDALClose) close = nullptr;
  decltype(&GDALGetRasterCount) rasterCount = nullptr;
  decltype(&GDALGetRasterXSize) rasterXSize = nullptr;
  decltype(&GDALGetRasterYSize) rasterYSize = nullptr;
  decltype(&GDALGetGeoTransform) geoTransform = nullptr;
  decltype(&GDALGetRasterBand) rasterBand = nullptr;
  decltype(&GDALGetRasterNoDataValue) noDataValue = nullptr;
  decltype(&GDALRasterIO) rasterIO = nullptr;
  decltype(&OSRNewSpatialReference) newSpatialReference = nullptr;
  decltype(&OSRImportFromEPSG) importFromEpsg = nullptr;
  decltype(&OSRSetAxisMappingStrategy) setAxisMappingStrategy = nullptr;
  decltype(&OSRDestroySpatialReference) destroySpatialReference = nullptr;
  decltype(&OCTNewCoordinateTransformation) newTransformation = nullptr;
  decltype(&OCTTransform) transform = nullptr;
  decltype(&OCTDestroyCoordinateTransformation) destroyTransformation = nullptr;
};

// Loads the library file and every call above, with its drivers registered; nullptr and a
// reason when the file or one of the calls is missing.
std::unique_ptr<const GdalLibrary> loadGdalLibrary(const char* fileName, std::string& error);

// The system's GDAL, loaded on first use and kept; nullptr when this machine lacks it (said
// once on stderr), and England's 1 m model is then not used.
const GdalLibrary* gdalLibrary();

}  // namespace corvane::relief
