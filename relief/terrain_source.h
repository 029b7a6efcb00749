// The terrain tiles the map already draws in 3D: terrarium-encoded 512-pixel
// WebP tiles, Web Mercator, up to zoom 15 (so as fine as a 256-pixel tile of
// zoom 16); zoom 17 is interpolated from zoom 15. Available everywhere, at the
// resolution of the model underneath.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "relief/block_store.h"
#include "relief/disk_cache.h"
#include "relief/elevation_source.h"

namespace corvane::relief {

inline constexpr int kTerrainMaxZoom = 15;
inline constexpr int kTerrainTileSize = 512;

// elevation = R * 256 + G + B / 256 - 32768 metres
std::vector<float> decodeTerrarium(const std::string& rgb, int width, int height);

class TerrainSource : public ElevationSource {
 public:
  TerrainSource(std::string origin, Fetcher fetch, std::shared_ptr<DiskCache> cache);
  std::string_view name() const override { return "terrain"; }
  bool serves(const PixelWindow& window) const override;
  FillResult fill(const PixelWindow& window, ElevationGrid& grid) override;
  FillResult fillWithin(const PixelWindow& window, ElevationGrid& grid, const FillLimit& limit) override;

  struct Block {
    int size = 0;
    std::vector<float> z;
  };

 private:
  std::string origin_;
  Fetcher fetch_;
  std::shared_ptr<DiskCache> cache_;
  BlockStore<Block> blocks_{24};
};

}  // namespace corvane::relief
