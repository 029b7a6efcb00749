#include "relief/relief_service.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

#include "relief/ea_wcs_source.h"
#include "relief/source_blend.h"
#include "relief/terrain_source.h"
#include "relief/view_tuning.h"
#include "relief/views.h"
#include "relief/webp_codec.h"

namespace corvane::relief {
namespace {

// Data only in the margin still makes an empty tile.
bool tileHasData(const ElevationGrid& grid, int margin) {
  for (int r = margin; r < grid.height - margin; ++r)
    for (int c = margin; c < grid.width - margin; ++c)
      if (!std::isnan(grid.at(c, r))) return true;
  return false;
}

ReliefAnswer plain(int status, std::string text) { return {status, "text/plain; charset=utf-8", std::move(text)}; }

// Bumped when the views' maths or encoding changes, so tiles kept by an older build are not shown.
constexpr std::string_view kFinishedTileVersion = "2";

std::string finishedKey(const TileAddress& t) {
  return std::string(kFinishedTileVersion) + "/" + std::string(viewName(t.view)) + "/" + std::to_string(t.z) + "/" +
         std::to_string(t.x) + "/" + std::to_string(t.y);
}

ReliefAnswer finishedAnswer(std::string webp) {
  return {200, "image/webp", std::move(webp), std::string(kFinishedTileCacheControl)};
}

std::ptrdiff_t workers() { return std::clamp<std::ptrdiff_t>(std::thread::hardware_concurrency(), 1, 64); }

}  // namespace

ReliefService::ReliefService(std::vector<std::unique_ptr<ElevationSource>> sources,
                             std::chrono::milliseconds tileDeadline)
    : sources_(std::move(sources)), tileDeadline_(tileDeadline), computing_(workers()) {}

ReliefAnswer ReliefService::answer(std::string_view path) { return answer(path, nullptr); }

void ReliefService::keepFinishedTilesIn(std::shared_ptr<FinishedTiles> store) { finished_ = std::move(store); }

ReliefAnswer ReliefService::answer(std::string_view path, std::function<bool()> dropped) {
  const auto tile = parseTilePath(path);
  if (!tile) return plain(404, "No such relief tile.\n");
  if (dropped && dropped()) return plain(499, "The tile is no longer wanted.\n");
  const std::string key = finishedKey(*tile);
  if (auto kept = finished_->get(key)) return finishedAnswer(std::move(*kept));
  FillLimit limit{FillLimit::Clock::now() + tileDeadline_, std::move(dropped)};
  const ReliefAnswer gone = plain(499, "The tile is no longer wanted.\n");
  // The ground the views read, and beyond it the band over which one source eases into the next.
  const int margin = marginFor(tile->z, tile->y) + marginFor(tile->z, tile->y, tuning::kSourceBlendMetres);
  const PixelWindow window = tileWindow(tile->z, tile->x, tile->y, margin);
  bool failed = false;
  // The first source with ground in the window draws it; later ones fill what it lacks.
  std::optional<ElevationGrid> ground;
  for (const auto& source : sources_) {
    if (limit.wasDropped()) return gone;
    if (!source->serves(window)) continue;
    ElevationGrid grid = gridFor(window);
    const FillResult got = source->fillWithin(window, grid, limit);
    if (got == FillResult::Failed) failed = true;
    if (got != FillResult::Filled) continue;
    if (!ground) ground = std::move(grid);
    else fillGaps(*ground, grid, tuning::kSourceBlendMetres);
    if (!hasGaps(*ground)) break;
  }
  if (ground && tileHasData(*ground, margin)) {
    const ElevationGrid& grid = *ground;
    // Fetching may run wide; computing is held to one tile per core, and a tile the asker
    // dropped while it waited for its turn is not computed at all.
    while (!computing_.try_acquire_for(kDroppedPoll))
      if (limit.wasDropped()) return gone;
    if (limit.wasDropped()) {
      computing_.release();
      return gone;
    }
    std::string webp;
    try {
      webp = encodeWebp(renderView(tile->view, grid, margin, tile->z), encodingFor(tile->view));
    } catch (...) {
    }
    computing_.release();
    if (webp.empty()) return plain(500, "The relief tile could not be made.\n");
    // A tile drawn while a better source failed is shown but not kept: the next ask may do better.
    if (failed) return {200, "image/webp", std::move(webp)};
    finished_->put(key, webp);
    return finishedAnswer(std::move(webp));
  }
  if (limit.wasDropped()) return gone;
  if (failed && limit.passed()) return plain(504, "Elevation for this tile did not come in time.\n");
  if (failed) return plain(502, "Elevation for this tile could not be fetched.\n");
  // Not kept: "no ground here" is asked of the servers again after a while.
  return {204, "image/webp", {}, std::string(kEmptyTileCacheControl)};
}

ReliefService::Filled ReliefService::fill(const PixelWindow& window, ElevationGrid& grid) {
  bool failed = false;
  for (const auto& source : sources_) {
    if (!source->serves(window)) continue;
    grid = gridFor(window);
    const FillResult got = source->fill(window, grid);
    if (got == FillResult::Failed) failed = true;
    if (got == FillResult::Filled) return {got, std::string(source->name())};
  }
  return {failed ? FillResult::Failed : FillResult::NoData, {}};
}

std::unique_ptr<ReliefService> makeReliefService(const ReliefSettings& s) {
  auto cacheIn = [&](const char* name, std::uint64_t bytes) -> std::shared_ptr<DiskCache> {
    if (s.cacheFolder.empty()) return nullptr;
    return std::make_shared<DiskCache>(s.cacheFolder / name, bytes);
  };
  std::vector<std::unique_ptr<ElevationSource>> sources;
  if (!s.eaOrigin.empty())
    sources.push_back(std::make_unique<EaWcsSource>(s.eaOrigin, s.fetch, cacheIn("ea", s.eaCacheBytes)));
  if (!s.terrainOrigin.empty())
    sources.push_back(
        std::make_unique<TerrainSource>(s.terrainOrigin, s.fetch, cacheIn("terrain", s.terrainCacheBytes)));
  auto service = std::make_unique<ReliefService>(std::move(sources), s.tileDeadline);
  service->keepFinishedTilesIn(
      std::make_shared<FinishedTiles>(kFinishedTilesMemoryBytes, cacheIn("tiles", s.tileCacheBytes)));
  return service;
}

}  // namespace corvane::relief
