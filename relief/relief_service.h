// Answers "/pro/{view}/{z}/{x}/{y}.webp": picks the elevation source for the
// tile, computes the view and encodes it. Thread-safe; blocking, so callers
// run it on worker threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "relief/elevation_source.h"
#include "relief/finished_tiles.h"

namespace corvane::relief {

struct ReliefAnswer {
  // 200 a tile, 204 no elevation here, 404 not a tile, 502 the source failed, 504 the elevation
  // did not come within the tile's deadline, 499 the asker went away (nothing was computed)
  int status = 200;
  std::string contentType;
  std::string body;
  // For the HTTP "Cache-Control" header: finished tiles may be kept, failures never.
  std::string cacheControl = "no-store";
};

// How long a viewer may keep a finished tile: the ground changes slowly.
inline constexpr std::string_view kFinishedTileCacheControl = "max-age=86400";
// An empty tile only as long as the sources' "nothing here" is believed.
inline constexpr std::string_view kEmptyTileCacheControl = "max-age=300";

struct ReliefSettings {
  std::string terrainOrigin;  // empty: no terrain tiles
  std::string eaOrigin;       // empty: no England 1 m model
  Fetcher fetch;
  std::filesystem::path cacheFolder;  // empty: no disk cache
  std::uint64_t terrainCacheBytes = 256ull << 20;
  std::uint64_t eaCacheBytes = 512ull << 20;
  std::uint64_t tileCacheBytes = 256ull << 20;  // finished tiles on disk
  std::chrono::milliseconds tileDeadline = kTileDeadline;
};

class ReliefService {
 public:
  // Sources in order of preference: the first with data for a tile draws it.
  explicit ReliefService(std::vector<std::unique_ptr<ElevationSource>> sources,
                         std::chrono::milliseconds tileDeadline = kTileDeadline);
  ReliefAnswer answer(std::string_view path);
  // The same, for an asker that may go away: `dropped` (called from worker threads, so cheap
  // and thread-safe) says so, and the tile then stops waiting and is not computed.
  ReliefAnswer answer(std::string_view path, std::function<bool()> dropped);
  // Where finished tiles are kept (by default a bounded memory store); set before the first answer.
  void keepFinishedTilesIn(std::shared_ptr<FinishedTiles> store);

  // Elevation for any window (a print sheet, not only a tile) from the first
  // source that serves it and has data there; `sourceName` says which.
  struct Filled {
    FillResult result = FillResult::NoData;
    std::string sourceName;
  };
  Filled fill(const PixelWindow& window, ElevationGrid& grid);

 private:
  std::vector<std::unique_ptr<ElevationSource>> sources_;
  std::chrono::milliseconds tileDeadline_;
  std::counting_semaphore<64> computing_;
  std::shared_ptr<FinishedTiles> finished_ = std::make_shared<FinishedTiles>();
};

// England's 1 m model first (where it serves), then the terrain tiles.
std::unique_ptr<ReliefService> makeReliefService(const ReliefSettings& settings);

}  // namespace corvane::relief
