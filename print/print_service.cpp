/*
 * Answers print requests with JPEG sheets and keeps the three most recently used sheets in
 * recent_. answer parses the request, settles the title and looks for a finished sheet keyed by
 * position and title; on a miss it waits for a drawing_ slot, checks the cache again and calls
 * render. render fills the elevation, draws the sheet and encodes both the A3 and the preview
 * JPEG, so one drawing serves both kinds. recent_ is read and changed only under cacheMutex_.
 */
#include "print/print_service.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "print/jpeg_file.h"
#include "print/national_grid.h"
#include "print/sheet.h"
#include "relief/views.h"

namespace corvane::print {
namespace {

constexpr std::size_t kRecentSheets = 3;
constexpr int kA3Quality = 92;
constexpr int kPreviewQuality = 85;

PrintAnswer plain(int status, std::string text) { return {status, "text/plain; charset=utf-8", std::move(text), {}}; }

std::string elevationCredit(const std::string& source) {
  if (source == "ea") return "Elevation: Environment Agency LIDAR Composite DTM 1 m (OGL v3).";
  return "Elevation: Mapterhorn terrain tiles and their sources.";
}

// Finest first: England's 1 m model at about 0.75 m a pixel, then the terrain tiles at their best.
std::vector<int> zoomsFor(PrintArea area) {
  if (area == PrintArea::England) return {17, 16};
  return {16};
}

}  // namespace

PrintService::PrintService(ElevationFill fill, PrintSettings settings)
    : fill_(std::move(fill)), settings_(std::move(settings)) {}

PrintAnswer PrintService::answer(std::string_view path, std::string_view query,
                                 const std::function<bool()>& stillWanted) {
  const ParsedRequest parsed = parsePrintRequest(path, query);
  if (!parsed.request) return plain(parsed.status, parsed.message);
  const PrintRequest& request = *parsed.request;
  // A title counts as custom only when the settings allow it, it is non-empty and fontsDraw
  // accepts it; otherwise the standard title is drawn and used in the key.
  const bool custom = settings_.customTitles && !request.title.empty() && fontsDraw(request.title);
  const std::string title = custom ? request.title : std::string(kStandardTitle);
  char key[96];
  // The key is six decimals of latitude and longitude plus the title; the kind is left out, since
  // one cached sheet holds both JPEGs.
  std::snprintf(key, sizeof key, "%.6f,%.6f,", request.lat, request.lon);
  const std::string sheetKey = key + title;

  auto fromRecent = [&](PrintAnswer& out) {
    std::lock_guard lock(cacheMutex_);
    for (auto it = recent_.begin(); it != recent_.end(); ++it) {
      if (it->key != sheetKey) continue;
      // A hit moves to the front, so pop_back below drops the least recently used sheet.
      recent_.splice(recent_.begin(), recent_, it);
      out = {200, "image/jpeg", request.kind == PrintKind::A3 ? it->a3 : it->preview, it->printTitle};
      return true;
    }
    return false;
  };
  PrintAnswer answer;
  if (fromRecent(answer)) return answer;

  // Wait for a free turn, leaving the queue when the page gives up.
  while (!drawing_.try_acquire_for(std::chrono::milliseconds(200)))
    if (stillWanted && !stillWanted()) return plain(499, "The page no longer wants this print.\n");
  // Release frees the slot on every return after this point, including the 499 refusals and failed
  // renders.
  struct Release {
    std::counting_semaphore<kAtOnce>& s;
    ~Release() { s.release(); }
  } release{drawing_};
  if (stillWanted && !stillWanted()) return plain(499, "The page no longer wants this print.\n");
  if (fromRecent(answer)) return answer;  // drawn while this one waited

  Sheet sheet;
  sheet.key = sheetKey;
  answer = render(request, title, custom, sheet);
  if (answer.status != 200) return answer;
  answer.body = request.kind == PrintKind::A3 ? sheet.a3 : sheet.preview;
  std::lock_guard lock(cacheMutex_);
  recent_.push_front(std::move(sheet));
  if (recent_.size() > kRecentSheets) recent_.pop_back();
  return answer;
}

PrintAnswer PrintService::render(const PrintRequest& request, const std::string& title, bool custom, Sheet& out) {
  using namespace relief;
  // Dereferenced without a check, relying on parsePrintRequest having already refused places that
  // printAreaAt does not cover.
  const PrintArea area = *printAreaAt(request.lat, request.lon);
  Surface surface(nullptr, cairo_surface_destroy);
  bool failed = false;
  for (int z : zoomsFor(area)) {
    const double world = worldPixels(z);
    const double gx = (request.lon + 180.0) / 360.0 * world;
    const double latRad = request.lat * M_PI / 180.0;
    // Web Mercator pixel coordinates at zoom z; for example, lon 0 gives gx = world / 2.
    const double gy = (1.0 - std::log(std::tan(latRad) + 1.0 / std::cos(latRad)) / M_PI) / 2.0 * world;
    const int margin = marginFor(z, static_cast<std::int64_t>(gy / kTileSize));
    // The window is the frame centred on the point, widened by margin on every side.
    PixelWindow window{z, static_cast<std::int64_t>(std::floor(gx - kFrameWidth / 2.0)) - margin,
                       static_cast<std::int64_t>(std::floor(gy - kFrameHeight / 2.0)) - margin,
                       kFrameWidth + 2 * margin, kFrameHeight + 2 * margin};
    Rgba picture;
    {
      ElevationGrid grid;
      const ReliefService::Filled got = fill_(window, grid);
      if (got.result == FillResult::Failed) failed = true;
      // Any result other than Filled moves on to the next, coarser zoom; a Failed result is
      // remembered so that running out of zooms reports 502 rather than 404.
      if (got.result != FillResult::Filled) continue;
      picture = renderView(kPrintView, grid, margin);
      out.printTitle = custom ? "custom" : "standard";
      SheetText text{title,
                     request.lat,
                     request.lon,
                     std::nullopt,
                     std::string(printCredit(area)),
                     elevationCredit(got.sourceName),
                     settings_.productName};
      if (area == PrintArea::England) text.gridReference = gridReference(request.lat, request.lon);
      const double metresPerPixel = pixelGroundSize(z, gy);
      // The elevation grid is emptied before drawing, so its memory is not held alongside the
      // sheet surface.
      grid = {};
      surface = drawSheet(picture, metresPerPixel, text);
    }
    break;
  }
  if (!surface) {
    if (failed) return plain(502, "The elevation for this print could not be fetched.\n");
    return plain(404, "There is no elevation here to print.\n");
  }
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return plain(500, "The print could not be drawn.\n");
  out.a3 = encodeJpeg(surface.get(), kSheetDpi, kA3Quality);
  Surface preview = scalePreview(surface.get());
  // The full-size surface is released once the preview has been scaled, before the second encode.
  surface.reset();
  // The preview dpi is the sheet dpi scaled by the width ratio, computed in integer arithmetic.
  out.preview = encodeJpeg(preview.get(), kSheetDpi * kPreviewWidth / kSheetWidth, kPreviewQuality);
  if (out.a3.empty() || out.preview.empty()) return plain(500, "The print could not be encoded.\n");
  // The body stays empty here; answer copies in the JPEG for the requested kind before caching the
  // sheet.
  return {200, "image/jpeg", {}, out.printTitle};
}

}  // namespace corvane::print
