#include "relief/terrain_source.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "relief/webp_codec.h"

namespace corvane::relief {

std::vector<float> decodeTerrarium(const std::string& rgb, int width, int height) {
  std::vector<float> z(static_cast<std::size_t>(width) * height);
  const auto* p = reinterpret_cast<const unsigned char*>(rgb.data());
  for (std::size_t i = 0; i < z.size(); ++i)
    z[i] = float(p[3 * i] * 256.0 + p[3 * i + 1] + p[3 * i + 2] / 256.0 - 32768.0);
  return z;
}

TerrainSource::TerrainSource(std::string origin, Fetcher fetch, std::shared_ptr<DiskCache> cache)
    : origin_(std::move(origin)), fetch_(std::move(fetch)), cache_(std::move(cache)) {}

// A 512-pixel tile of zoom z - 1 lies exactly on the pixels of zoom z.
bool TerrainSource::serves(const PixelWindow& window) const {
  return !origin_.empty() && window.z >= 1 && window.z - 1 <= kTerrainMaxZoom;
}

namespace {

using Loaded = BlockStore<TerrainSource::Block>::Loaded;

// Owns what it uses: a load may finish after the tile that started it has given up.
Loaded loadTile(const std::string& origin, const Fetcher& fetch, const std::shared_ptr<DiskCache>& cache, int z,
                std::int64_t x, std::int64_t y) {
  const std::string url = origin + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".webp";
  auto toBlock = [](const std::string& bytes) -> std::shared_ptr<const TerrainSource::Block> {
    auto image = decodeWebpRgb(bytes);
    if (!image || image->width != image->height) return nullptr;
    auto block = std::make_shared<TerrainSource::Block>();
    block->size = image->width;
    block->z = decodeTerrarium(image->rgb, image->width, image->height);
    return block;
  };
  if (cache) {
    if (auto bytes = cache->get(url))
      if (auto block = toBlock(*bytes)) return {block, true};
  }
  FetchResult got = fetch(url);
  if (got.status == 404 || got.status == 204) return {nullptr, true};  // no tile: sea or outside the model
  if (got.status != 200) return {nullptr, false};
  auto block = toBlock(got.body);
  if (!block) return {nullptr, false};  // damaged or truncated: not kept, asked again later
  if (cache) cache->put(url, got.body);
  return {block, true};
}

}  // namespace

FillResult TerrainSource::fill(const PixelWindow& w, ElevationGrid& grid) { return fillWithin(w, grid, FillLimit{}); }

FillResult TerrainSource::fillWithin(const PixelWindow& w, ElevationGrid& grid, const FillLimit& limit) {
  const int sz = w.z - 1;
  const std::int64_t world = (std::int64_t{1} << sz) * kTerrainTileSize;
  auto column = [&](int c) {
    std::int64_t gx = (w.x0 + c) % world;
    return gx < 0 ? gx + world : gx;  // across the antimeridian
  };
  // Every tile under the window, asked for at once.
  std::map<std::pair<std::int64_t, std::int64_t>, std::shared_future<Loaded>> pending;
  const std::int64_t top = std::max<std::int64_t>(w.y0, 0), bottom = std::min<std::int64_t>(w.y0 + w.height, world);
  for (std::int64_t ty = top / kTerrainTileSize; top < bottom && ty <= (bottom - 1) / kTerrainTileSize; ++ty)
    for (int c = 0; c < w.width; ++c) {
      const std::int64_t tx = column(c) / kTerrainTileSize;
      if (pending.count({tx, ty})) continue;
      pending[{tx, ty}] = blocks_.start(
          std::to_string(sz) + "/" + std::to_string(tx) + "/" + std::to_string(ty),
          [origin = origin_, fetch = fetch_, cache = cache_, sz, tx, ty] { return loadTile(origin, fetch, cache, sz, tx, ty); });
    }
  std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<const Block>> used;
  bool failed = false, any = false;
  for (auto& [key, result] : pending) {
    if (!limit.wait(result)) {
      failed = true;  // not in time: its pixels stay empty
      continue;
    }
    const Loaded& loaded = result.get();
    if (!loaded.block && !loaded.keep) failed = true;
    used[key] = loaded.block;
  }
  for (int r = 0; r < w.height; ++r) {
    const std::int64_t gy = w.y0 + r;
    if (gy < 0 || gy >= world) continue;
    const std::int64_t ty = gy / kTerrainTileSize;
    for (int c = 0; c < w.width; ++c) {
      const std::int64_t gx = column(c);
      auto it = used.find({gx / kTerrainTileSize, ty});
      const Block* b = it == used.end() ? nullptr : it->second.get();
      if (!b) continue;
      const int px = static_cast<int>((gx % kTerrainTileSize) * b->size / kTerrainTileSize);
      const int py = static_cast<int>((gy % kTerrainTileSize) * b->size / kTerrainTileSize);
      grid.z[static_cast<std::size_t>(r) * w.width + c] = b->z[static_cast<std::size_t>(py) * b->size + px];
      any = true;
    }
  }
  if (failed) return FillResult::Failed;
  return any ? FillResult::Filled : FillResult::NoData;
}

}  // namespace corvane::relief
