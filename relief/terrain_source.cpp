#include "relief/terrain_source.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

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

namespace {

using Loaded = BlockStore<TerrainSource::Block>::Loaded;

// Owns what it uses: a load may finish after the tile that started it has given up.
Loaded loadTile(const std::string& origin, const Fetcher& fetch, const std::shared_ptr<DiskCache>& cache, int z,
                std::int64_t x, std::int64_t y) {
  const std::string url =
      origin + "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".webp";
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
  if (got.status == 404 || got.status == 204)
    return {nullptr, true, kMissingBlockRetry};  // no tile: sea or outside the model
  if (got.status != 200) return {nullptr, false};
  auto block = toBlock(got.body);
  if (!block) return {nullptr, false};  // damaged or truncated: not kept, asked again later
  if (cache) cache->put(url, got.body);
  return {block, true};
}

}  // namespace

// Zooms up to one past the tiles' finest lie exactly on their pixels; finer ones (zoom 17) are
// drawn from the finest tiles, interpolated between their pixel centres: the views' radii are
// in metres, so they read the same ground, only less sharply.
bool TerrainSource::serves(const PixelWindow& window) const { return !origin_.empty() && window.z >= 1; }

FillResult TerrainSource::fill(const PixelWindow& w, ElevationGrid& grid) { return fillWithin(w, grid, FillLimit{}); }

FillResult TerrainSource::fillWithin(const PixelWindow& w, ElevationGrid& grid, const FillLimit& limit) {
  const int sz = std::min(w.z - 1, kTerrainMaxZoom);
  const double scale = std::ldexp(1.0, sz - (w.z - 1));  // tile pixels per window pixel: 1 or less
  const std::int64_t world = (std::int64_t{1} << sz) * kTerrainTileSize;
  auto wrap = [&](std::int64_t gx) {
    gx %= world;
    return gx < 0 ? gx + world : gx;  // across the antimeridian
  };
  // The tile pixels each window column and row reads: itself, or the two around its centre.
  struct Span {
    std::int64_t first, second;
    double toSecond;  // weight of the second
  };
  auto spanOf = [&](std::int64_t g) -> Span {
    if (scale == 1.0) return {g, g, 0.0};
    const double at = (double(g) + 0.5) * scale - 0.5;
    const double below = std::floor(at);
    return {static_cast<std::int64_t>(below), static_cast<std::int64_t>(below) + 1, at - below};
  };
  std::vector<Span> columns(w.width), rows(w.height);
  std::set<std::int64_t> tileColumns, tileRows;
  for (int c = 0; c < w.width; ++c) {
    Span s = spanOf(w.x0 + c);
    s.first = wrap(s.first);
    s.second = wrap(s.second);
    columns[c] = s;
    tileColumns.insert(s.first / kTerrainTileSize);
    tileColumns.insert(s.second / kTerrainTileSize);
  }
  for (int r = 0; r < w.height; ++r) {
    Span s = spanOf(w.y0 + r);
    s.first = std::clamp<std::int64_t>(s.first, 0, world - 1);  // the poles' rows repeat
    s.second = std::clamp<std::int64_t>(s.second, 0, world - 1);
    rows[r] = s;
    if (w.y0 + r < 0 || w.y0 + r >= std::int64_t(double(world) / scale)) continue;
    tileRows.insert(s.first / kTerrainTileSize);
    tileRows.insert(s.second / kTerrainTileSize);
  }
  // Every tile under the window, asked for at once.
  std::map<std::pair<std::int64_t, std::int64_t>, std::shared_future<Loaded>> pending;
  for (std::int64_t ty : tileRows)
    for (std::int64_t tx : tileColumns)
      pending[{tx, ty}] = blocks_.start(std::to_string(sz) + "/" + std::to_string(tx) + "/" + std::to_string(ty),
                                        [origin = origin_, fetch = fetch_, cache = cache_, sz, tx, ty] {
                                          return loadTile(origin, fetch, cache, sz, tx, ty);
                                        });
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
  auto height = [&](std::int64_t gx, std::int64_t gy) -> float {
    auto it = used.find({gx / kTerrainTileSize, gy / kTerrainTileSize});
    const Block* b = it == used.end() ? nullptr : it->second.get();
    if (!b) return std::numeric_limits<float>::quiet_NaN();
    const int px = static_cast<int>((gx % kTerrainTileSize) * b->size / kTerrainTileSize);
    const int py = static_cast<int>((gy % kTerrainTileSize) * b->size / kTerrainTileSize);
    return b->z[static_cast<std::size_t>(py) * b->size + px];
  };
  for (int r = 0; r < w.height; ++r) {
    if (w.y0 + r < 0 || w.y0 + r >= std::int64_t(double(world) / scale)) continue;
    const Span& sy = rows[r];
    for (int c = 0; c < w.width; ++c) {
      const Span& sx = columns[c];
      float v = height(sx.first, sy.first);
      if (scale != 1.0) {
        const double top = v * (1 - sx.toSecond) + height(sx.second, sy.first) * sx.toSecond;
        const double bottom =
            height(sx.first, sy.second) * (1 - sx.toSecond) + height(sx.second, sy.second) * sx.toSecond;
        v = float(top * (1 - sy.toSecond) + bottom * sy.toSecond);
      }
      if (std::isnan(v)) continue;  // a gap: a sea or missing tile under one of its corners
      grid.z[static_cast<std::size_t>(r) * w.width + c] = v;
      any = true;
    }
  }
  if (failed) return FillResult::Failed;
  return any ? FillResult::Filled : FillResult::NoData;
}

}  // namespace corvane::relief
