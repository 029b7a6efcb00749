/*
 * Turns elevation models into the file formats the relief tests read: an ESRI ASCII grid written
 * to disk, a lossless WebP whose pixels carry terrarium-encoded heights, and a single-band float
 * GeoTIFF built in GDAL's in-memory file system. The two encoders return the whole encoded file as
 * a string of bytes rather than a path.
 */
#include "synthetic_models.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <webp/encode.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <vector>

namespace corvane::relief::testing {

// The header puts the lower-left corner at 0,0 and writes only cell[0] as the cell size. Rows go
// out from row 0 onward, one text line each, and the path comes back unchanged.
std::string writeAsciiGrid(const ElevationGrid& g, const std::string& path) {
  std::ofstream out(path);
  out << "ncols " << g.width << "\nnrows " << g.height << "\nxllcorner 0\nyllcorner 0\ncellsize " << g.cell[0]
      << "\nNODATA_value -9999\n";
  char buf[32];
  for (int r = 0; r < g.height; ++r) {
    for (int c = 0; c < g.width; ++c) {
      std::snprintf(buf, sizeof buf, "%.6f ", g.at(c, r));
      out << buf;
    }
    out << '\n';
  }
  return path;
}

std::string terrariumTile(int size, const std::function<double(int, int)>& metres) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      // Terrarium stores (metres + 32768) * 256 as a 24-bit integer split high to low over R, G,
      // B. For example, 100 m gives 8414208, which is R 128, G 100, B 0.
      const double v = std::round((metres(c, r) + 32768.0) * 256.0);
      const auto n = static_cast<std::uint32_t>(v);
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(r) * size + c) * 3];
      p[0] = (n >> 16) & 0xff;
      p[1] = (n >> 8) & 0xff;
      p[2] = n & 0xff;
    }
  std::uint8_t* out = nullptr;
  // Lossless encoding keeps every byte, so heights decode to within 1/256 m. The row stride is
  // size * 3 for packed RGB.
  const std::size_t n = WebPEncodeLosslessRGB(rgb.data(), size, size, size * 3, &out);
  std::string bytes(reinterpret_cast<char*>(out), n);
  WebPFree(out);
  return bytes;
}

std::string nationalGridTiff(double east0, double north0, int width, int height, double pixel,
                             const std::function<double(double, double)>& metres) {
  GDALAllRegister();
  // Each call takes its own counter value, so concurrent or repeated calls never share an
  // in-memory file name.
  static std::atomic<int> serial{0};
  const std::string name = "/vsimem/synthetic-" + std::to_string(serial++) + ".tif";
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), name.c_str(), width, height, 1, GDT_Float32, nullptr);
  // The origin is the top-left corner and the negative y step makes rows run south.
  double gt[6] = {east0, pixel, 0, north0, 0, -pixel};
  GDALSetGeoTransform(ds, gt);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 27700);
  GDALSetSpatialRef(ds, srs);
  OSRDestroySpatialReference(srs);
  std::vector<float> z(static_cast<std::size_t>(width) * height);
  // Pixels are sampled at their centres. With east0 1000 and pixel 2, column 0 samples east 1001.
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      z[r * width + c] = float(metres(east0 + (c + 0.5) * pixel, north0 - (r + 0.5) * pixel));
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  GDALSetRasterNoDataValue(band, -9999);
  if (GDALRasterIO(band, GF_Write, 0, 0, width, height, z.data(), width, height, GDT_Float32, 0, 0) != CE_None)
    return {};
  // The dataset is closed before its buffer is taken, so the GTiff driver has written the whole
  // file.
  GDALClose(ds);
  vsi_l_offset length = 0;
  // TRUE hands the buffer to the caller and drops the memory file, which is why CPLFree follows
  // the copy.
  GByte* data = VSIGetMemFileBuffer(name.c_str(), &length, TRUE);
  std::string bytes(reinterpret_cast<char*>(data), length);
  CPLFree(data);
  return bytes;
}

}  // namespace corvane::relief::testing
