// Where elevation comes from. Each source fetches through the shell's fetcher
// (the only way out to the network), keeps what it fetched in its own disk
// cache, and fills a grid of Web Mercator pixels.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "relief/elevation_grid.h"
#include "relief/fill_limit.h"
#include "relief/tile_geometry.h"

namespace corvane::relief {

struct FetchResult {
  int status = 0;  // HTTP status; 0 when nothing came back
  std::string contentType;
  std::string body;
  std::string error;
};

// Blocking GET of one address; called on worker threads, never on the window's thread.
using Fetcher = std::function<FetchResult(const std::string& url)>;

enum class FillResult {
  Filled,  // at least one pixel has elevation
  NoData,  // the source has nothing here
  Failed,  // the source could not be read (network, damaged file, error answer)
};

class ElevationSource {
 public:
  virtual ~ElevationSource() = default;
  virtual std::string_view name() const = 0;
  // Whether the source has the area and the resolution for this window.
  virtual bool serves(const PixelWindow& window) const = 0;
  // Fills grid (shaped by gridFor(window)); pixels without data stay NaN.
  virtual FillResult fill(const PixelWindow& window, ElevationGrid& grid) = 0;
  // The same, waiting for elevation no longer than the limit: what has not come by then stays
  // NaN and the result is Failed. Sources that fetch fetch their blocks in parallel here.
  virtual FillResult fillWithin(const PixelWindow& window, ElevationGrid& grid, const FillLimit& limit) {
    (void)limit;
    return fill(window, grid);
  }
};

}  // namespace corvane::relief
