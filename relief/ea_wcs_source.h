// England's 1 m LiDAR terrain model from the Environment Agency's WCS: square
// blocks of British National Grid, fetched as GeoTIFF and read with GDAL.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "relief/block_store.h"
#include "relief/disk_cache.h"
#include "relief/elevation_source.h"

namespace corvane::relief {

inline constexpr int kEaMinZoom = 15;  // coarser views come from the terrain tiles
inline constexpr double kEaBlockMetres = 500.0;

// A raster of elevations with its place on the National Grid.
struct GridBlock {
  double east0 = 0, north0 = 0;  // top-left corner
  double pixelWidth = 1, pixelHeight = 1;
  int width = 0, height = 0;
  std::vector<float> z;  // NaN for no data

  // Nearest sample at a point, NaN outside or without data.
  float valueAt(double east, double north) const;
};

// Reads a single-band GeoTIFF; nullopt for anything else (an XML error
// document, a damaged or truncated file, a raster without a geotransform).
std::optional<GridBlock> readGeoTiff(const std::string& bytes);

// The GetCoverage address of one block (corner east, north in metres).
std::string eaCoverageUrl(const std::string& origin, double east, double north);

class EaWcsSource : public ElevationSource {
 public:
  EaWcsSource(std::string origin, Fetcher fetch, std::shared_ptr<DiskCache> cache);
  std::string_view name() const override { return "ea"; }
  bool serves(const PixelWindow& window) const override;
  FillResult fill(const PixelWindow& window, ElevationGrid& grid) override;
  FillResult fillWithin(const PixelWindow& window, ElevationGrid& grid, const FillLimit& limit) override;

 private:
  std::string origin_;
  Fetcher fetch_;
  std::shared_ptr<DiskCache> cache_;
  BlockStore<GridBlock> blocks_{48};
};

}  // namespace corvane::relief
