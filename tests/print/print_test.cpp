/*
 * Checks the print path end to end: parsing and refusing print requests, National Grid references,
 * the A3 sheet read back with libjpeg, the fallback to a standard title, the statuses for
 * elevation that fails or is absent, and the limit on concurrent drawing. PrintService is given a
 * fill function (PixelWindow, ElevationGrid&) returning Filled, plus settings whose first flag
 * turns custom titles on. answer(path, query) returns status, content type, body and the kind of
 * title used; an optional third argument is polled to see whether the page dropped the request.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "print/national_grid.h"
#include "print/print_request.h"
#include "print/print_service.h"
#include "print/sheet.h"

namespace corvane::print {
namespace {

using relief::ElevationGrid;
using relief::FillResult;
using relief::PixelWindow;
using Filled = relief::ReliefService::Filled;

// Holds the decoded pixels and JFIF fields. at() returns only the red byte of the pixel, and the
// tests treat that as its grey level.
struct Decoded {
  int width = 0, height = 0;
  bool progressive = true;
  int densityUnit = 0, xDensity = 0, yDensity = 0;
  std::vector<unsigned char> rgb;
  int at(int x, int y) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Read back with libjpeg's decoder, not the code that wrote it.
Decoded decode(const std::string& bytes) {
  // Uses libjpeg's standard error manager, which ends the process on a corrupt stream instead of
  // returning.
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  Decoded out;
  // Progressive mode and the density fields come from the header, so they are read before
  // decompression starts.
  out.progressive = info.progressive_mode;
  out.densityUnit = info.density_unit;
  out.xDensity = info.X_density;
  out.yDensity = info.Y_density;
  // Asking for RGB output makes every pixel three bytes, so at()'s indexing holds even for a
  // greyscale file.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  // libjpeg hands out scanlines in order, so each one is written at its own offset in the buffer.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &out.rgb[static_cast<std::size_t>(info.output_scanline) * out.width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

constexpr double kMaidenLat = 50.6948, kMaidenLon = -2.4694;
// The relief frame maps one grid pixel to one sheet pixel, so the same offset locates the pit on
// the sheet.
constexpr int kPitOffset = 600;  // pixels east of the centre

// A gentle slope with a cone pit 30 pixels across and 4 m deep, east of the centre.
Filled conePit(const PixelWindow& w, ElevationGrid& grid) {
  // The grid is sized for the window first, because each write below indexes it as row times width
  // plus column.
  grid = relief::gridFor(w);
  const double cx = w.width / 2.0 + kPitOffset, cy = w.height / 2.0;
  for (int r = 0; r < w.height; ++r)
    for (int c = 0; c < w.width; ++c) {
      const double d = std::hypot(c - cx, r - cy);
      // The ground rises 0.002 m per pixel eastward. The pit's depth falls linearly from 4 m at
      // its centre to 0 at 15 pixels: at 7.5 pixels it is 2 m deep, giving the 30-pixel width.
      grid.z[static_cast<std::size_t>(r) * w.width + c] = float(100 + 0.002 * c - std::max(0.0, 4.0 * (1 - d / 15)));
    }
  return {FillResult::Filled, "ea"};
}

// Range of grey (max minus min) over a size-by-size square. Evenly shaded ground gives a number
// near 0.
double spread(const Decoded& image, int x0, int y0, int size) {
  int lo = 255, hi = 0;
  for (int y = y0; y < y0 + size; ++y)
    for (int x = x0; x < x0 + size; ++x) lo = std::min(lo, image.at(x, y)), hi = std::max(hi, image.at(x, y));
  return hi - lo;
}

// Numbers must be plain decimals, so hex, inf and exponents get 400. Titles are limited to 28
// characters, counted as characters: two é encoded in four bytes pass. Bad percent escapes and
// bytes that do not decode as UTF-8 give 400. Places outside the print areas and unknown paths
// give 404.
TEST(PrintRequest, RefusesBadRequestsAndPlacesOutsideThePrintAreas) {
  const std::string title29(29, 'a');
  struct Case {
    const char* path;
    std::string query;
    int status;
  } cases[] = {
      {"/print/preview", "lat=51.3925&lon=-1.6745", 200},
      {"/print/a3", "lon=-1.6745&lat=51.3925&text=Maiden%20Castle", 200},
      {"/print/preview", "lat=40.7000&lon=-100.0000", 200},
      {"/print/preview", "lat=51.3925&lon=-1.6745&text=" + std::string(28, 'a'), 200},
      {"/print/preview", "lat=51.3925&lon=-1.6745&text=%C3%A9%C3%A9", 200},  // two characters, four bytes
      {"/print/preview", "lat=51.3925", 400},
      {"/print/preview", "lon=-1.6745", 400},
      {"/print/preview", "", 400},
      {"/print/preview", "lat=abc&lon=-1.6745", 400},
      {"/print/preview", "lat=0x33&lon=-1.6745", 400},
      {"/print/preview", "lat=inf&lon=-1.6745", 400},
      {"/print/preview", "lat=1e1&lon=-1.6745", 400},
      {"/print/preview", "lat=91&lon=0", 400},
      {"/print/preview", "lat=51&lon=-181", 400},
      {"/print/preview", "lat=&lon=", 400},
      {"/print/preview", "lat=51.3925&lon=-1.6745&text=" + title29, 400},
      {"/print/preview", "lat=51.3925&lon=-1.6745&text=%FF", 400},
      {"/print/preview", "lat=51.3925&lon=-1.6745&text=%zz", 400},
      {"/print/preview", "lat=52.3000&lon=5.0000", 404},   // the Netherlands: no print credit
      {"/print/preview", "lat=57.0000&lon=-4.0000", 404},  // Highlands, north of England's bounds
      {"/print/preview", "lat=55.8200&lon=-2.0000", 404},  // on England's bounding line
      {"/print/preview", "lat=-41.0&lon=174.0", 404},
      {"/print/poster", "lat=51.3925&lon=-1.6745", 404},
      {"/print", "lat=51.3925&lon=-1.6745", 404},
  };
  for (const Case& c : cases) {
    const ParsedRequest parsed = parsePrintRequest(c.path, c.query);
    EXPECT_EQ(parsed.status, c.status) << c.path << "?" << c.query;
    // A parsed request is present exactly when the status is 200.
    EXPECT_EQ(parsed.request.has_value(), c.status == 200) << c.query;
  }
  // A '+' in the query decodes to a space.
  EXPECT_EQ(parsePrintRequest("/print/a3", "lat=51.3925&lon=-1.6745&text=Maiden+Castle").request->title,
            "Maiden Castle");
  // "/print" counts as a print path even though parsing it gives 404. "/printer" does not, so the
  // match stops at a path segment.
  EXPECT_TRUE(isPrintPath("/print/preview"));
  EXPECT_TRUE(isPrintPath("/print"));
  EXPECT_FALSE(isPrintPath("/printer"));
}

TEST(NationalGrid, ReferencesInGreatBritainOnly) {
  // Avebury; GDAL's own transformation puts it at 410234 169956.
  const GridPoint p = toNationalGrid(51.42852, -1.85418);
  EXPECT_NEAR(p.east, 410234, 5);
  EXPECT_NEAR(p.north, 169956, 5);
  const auto ref = gridReference(51.42852, -1.85418);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->substr(0, 5), "SU 10");
  EXPECT_EQ(gridReference(50.6948, -2.4694)->substr(0, 2), "SY");  // Maiden Castle
  EXPECT_EQ(gridReference(57.5, -4.0)->substr(0, 2), "NH");        // Inverness-shire
  EXPECT_FALSE(gridReference(40.7, -74.0));
}

// A3 is 297 by 420 mm. At 300 dpi that gives 297/25.4·300 ≈ 3507.9 and 420/25.4·300 ≈ 4960.6,
// rounded to 3508 by 4961 pixels. A JFIF density unit of 1 means dots per inch.
TEST(PrintSheet, IsAnA3JpegAt300DpiWithTheReliefAndTheTitle) {
  PrintService service(conePit, {true, "Corvane Maps"});
  const std::string query = "lat=50.6948&lon=-2.4694&text=Maiden%20Castle";
  const PrintAnswer a3 = service.answer("/print/a3", query);
  ASSERT_EQ(a3.status, 200) << a3.body;
  EXPECT_EQ(a3.contentType, "image/jpeg");
  // "custom" means the requested title was drawn.
  EXPECT_EQ(a3.printTitle, "custom");
  const Decoded sheet = decode(a3.body);
  EXPECT_EQ(sheet.width, 3508);
  EXPECT_EQ(sheet.height, 4961);
  EXPECT_FALSE(sheet.progressive);
  EXPECT_EQ(sheet.densityUnit, 1);
  EXPECT_EQ(sheet.xDensity, 300);
  EXPECT_EQ(sheet.yDensity, 300);

  // The pit shades one side dark and the other light, where it lies; flat ground elsewhere is even.
  const int cx = kSheetMargin + kFrameWidth / 2 + kPitOffset, cy = kSheetMargin + kFrameHeight / 2;
  EXPECT_GT(spread(sheet, cx - 20, cy - 20, 40), 80);
  EXPECT_LT(spread(sheet, cx - 420, cy - 20, 40), 12);
  EXPECT_LT(spread(sheet, cx - 20, cy + 400, 40), 12);
  // The title is inked under the frame; the paper beside it is blank.
  int inked = 0;
  // Dark pixels (red below 100) are counted in a strip from 70 to 220 px under the frame, across
  // the first 1200 px of its width.
  for (int y = kSheetMargin + kFrameHeight + 70; y < kSheetMargin + kFrameHeight + 220; ++y)
    for (int x = kSheetMargin; x < kSheetMargin + 1200; ++x) inked += sheet.at(x, y) < 100;
  EXPECT_GT(inked, 5000);
  // A 100-pixel square in the left margin must stay blank paper.
  EXPECT_LT(spread(sheet, 10, 2000, 100), 6);

  // The preview comes from the same sheet, without drawing again.
  const PrintAnswer preview = service.answer("/print/preview", query);
  ASSERT_EQ(preview.status, 200);
  const Decoded small = decode(preview.body);
  EXPECT_EQ(small.width, 700);
  EXPECT_EQ(small.height, 990);
  EXPECT_EQ(preview.printTitle, "custom");
}

TEST(PrintSheet, TitlesTheFontsCannotDrawOrThatAreOffGetTheStandardTitle) {
  // fontsDraw decides whether the title can be drawn. A character it cannot draw, or settings with
  // the flag off, fall back to the standard title, though the sheet is still served with 200.
  EXPECT_TRUE(fontsDraw("Maiden Castle"));
  EXPECT_TRUE(fontsDraw("Caer Drewyn ŵ ŷ"));
  EXPECT_FALSE(fontsDraw("\xF3\xB0\x80\x80"));  // a private-use character no font has
  PrintService on(conePit, {true, "Corvane Maps"});
  const PrintAnswer unknown = on.answer("/print/preview", "lat=50.6948&lon=-2.4694&text=%F3%B0%80%80");
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(unknown.printTitle, "standard");
  PrintService off(conePit, {false, "Corvane Maps"});
  EXPECT_EQ(off.answer("/print/preview", "lat=50.6948&lon=-2.4694&text=Maiden%20Castle").printTitle, "standard");
}

TEST(PrintService, ElevationThatCannotBeFetchedIsAnErrorNeverABlankSheet) {
  // A fill that fails becomes 502 with a body that is not an image. An area with no data becomes
  // 404.
  PrintService failing([](const PixelWindow&, ElevationGrid&) { return Filled{FillResult::Failed, {}}; }, {});
  const PrintAnswer failed = failing.answer("/print/a3", "lat=40.0000&lon=-100.0000");
  EXPECT_EQ(failed.status, 502);
  EXPECT_NE(failed.contentType, "image/jpeg");
  PrintService empty([](const PixelWindow&, ElevationGrid&) { return Filled{FillResult::NoData, {}}; }, {});
  EXPECT_EQ(empty.answer("/print/a3", "lat=40.0000&lon=-100.0000").status, 404);
}

// Each fill blocks until `open` is set, recording how many run at once. Three requests start; once
// two are inside fill, the third must be waiting for a slot.
TEST(PrintService, DrawsTwoAtOnceAndSkipsRequestsThePageDropped) {
  std::mutex m;
  std::condition_variable cv;
  int running = 0, most = 0, started = 0;
  bool open = false;
  std::vector<double> filledAt;
  PrintService service(
      [&](const PixelWindow& w, ElevationGrid&) {
        std::unique_lock lock(m);
        ++running, ++started;
        most = std::max(most, running);
        filledAt.push_back(double(w.x0));
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
        --running;
        return Filled{FillResult::NoData, {}};
      },
      {});
  // The drop check answers true for 300 ms. The fourth request must give up with 499 within that
  // time: once the check turns false, joining it would wait for a slot that opens only after
  // `open` is set.
  std::atomic<bool> dropWanted = true;
  std::vector<std::thread> pages;
  for (int i = 0; i < 3; ++i)
    pages.emplace_back(
        [&, i] { service.answer("/print/preview", "lat=40.0000&lon=-10" + std::to_string(i) + ".0000"); });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return started == 2; });
  }
  // A fourth waits behind the three, and its page gives up.
  std::thread dropped([&] {
    EXPECT_EQ(service.answer("/print/preview", "lat=40.0000&lon=-90.0000", [&] { return dropWanted.load(); }).status,
              499);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  dropWanted = false;
  dropped.join();
  {
    std::lock_guard lock(m);
    // Setting `open` under the lock, then notifying, releases every blocked fill; each returns
    // NoData.
    open = true;
  }
  cv.notify_all();
  for (auto& t : pages) t.join();
  // No more than two ran at once. Only three fills started, so the dropped request never reached
  // the elevation.
  EXPECT_EQ(most, 2);
  EXPECT_EQ(started, 3);  // the dropped request fetched nothing
}

}  // namespace
}  // namespace corvane::print
