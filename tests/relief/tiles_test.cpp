// Tile addresses, seams between neighbouring tiles, and what bad requests get.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "relief/relief_service.h"
#include "relief/tile_geometry.h"
#include "relief/views.h"
#include "relief/webp_codec.h"

#include <webp/decode.h>
#include "synthetic_models.h"

namespace corvane::relief {
namespace {

// Each case pairs a full request path with whether parseTilePath must accept it. At zoom 14 the
// valid columns are 0 to 16383, so 16384 falls off the grid. Signs, leading zeros, extra or
// missing segments and other extensions are all refused.
TEST(TilePath, OnlyWellFormedTilesOfTheFiveViewsAtZoom14To17) {
  struct Case {
    const char* path;
    bool ok;
  };
  const Case cases[] = {
      {"/pro/svf/16/32316/21958.webp", true},
      {"/pro/hillshade/14/0/0.webp", true},
      {"/pro/combined/17/131071/131071.webp", true},
      {"/pro/slrm/13/4000/2700.webp", false},  // below the zooms we make
      {"/pro/slrm/18/4000/2700.webp", false},  // above them
      {"/pro/detail/14/16384/0.webp", false},  // column off the grid
      {"/pro/detail/14/-1/0.webp", false},
      {"/pro/detail/14/+1/0.webp", false},
      {"/pro/openness/15/1/1.webp", false},  // not one of the views
      {"/pro/svf/15/1/1.png", false},
      {"/pro/svf/15/1/1/2.webp", false},
      {"/pro/svf/15/1.webp", false},
      {"/pro/svf/15/99999999999/1.webp", false},
      {"/pro/svf/15/1x/1.webp", false},
      {"/pro/", false},
      {"/pro/svf/15/01/1.webp", false},  // one address per tile
      {"/pro/svf/15/1/00.webp", false},
      {"/pro/svf/015/1/1.webp", false},
      {"/pro/svf/15/-0/1.webp", false},
      {"/pro/svf/15/0/0.webp", true},
  };
  // The path is streamed with the failure, so a broken case names itself.
  for (const Case& c : cases) EXPECT_EQ(parseTilePath(c.path).has_value(), c.ok) << c.path;
}

// Elevation as a function of the ground only, whichever tile asks.
class ModelSource : public ElevationSource {
 public:
  std::string_view name() const override { return "model"; }
  bool serves(const PixelWindow&) const override { return true; }
  // Writes w.width * w.height values at row stride w.width, so the grid must already match the
  // window. Each global pixel centre is wrapped into a 512-pixel span, scaled to metres by the
  // ground size of a pixel at that row, and shifted by 150 m towards the earthworks. As a result,
  // a given global pixel gets the same height whichever window asks for it.
  FillResult fill(const PixelWindow& w, ElevationGrid& grid) override {
    ++fills;
    for (int r = 0; r < w.height; ++r)
      for (int c = 0; c < w.width; ++c) {
        const double gx = double(w.x0 + c) + 0.5, gy = double(w.y0 + r) + 0.5;
        const double metres = pixelGroundSize(w.z, gy);
        grid.z[r * w.width + c] =
            float(testing::earthworks(std::fmod(gx, 512.0) * metres - 150, -std::fmod(gy, 512.0) * metres + 150));
      }
    return FillResult::Filled;
  }
  // Counts calls, so the service test can tell whether a request reached the source.
  int fills = 0;
};

// Each tile made on its own equals the same pixels of one block made across
// the join: no seam, for every view.
TEST(Tiles, NeighboursJoinWithoutSeams) {
  ModelSource source;
  const int z = 17;
  const std::int64_t x = 64892, y = 43120;  // near Avebury
  // Each tile is rendered with this many context pixels around it. The seam check only holds if
  // the single tiles and the joined block use the same margin.
  const int margin = marginFor(z, y);
  for (View v : {View::Hillshade, View::Detail, View::Slrm, View::Svf, View::Combined}) {
    PixelWindow both = tileWindow(z, x, y, margin);
    // Adding kTileSize to both sizes extends the window by one tile east and one tile south, while
    // the margin stays around the outside.
    both.width += kTileSize;
    both.height += kTileSize;
    ElevationGrid whole = gridFor(both);
    source.fill(both, whole);
    const Rgba joined = renderView(v, whole, margin);
    // The tile itself, its east neighbour and its south neighbour are checked against the joined
    // render. Each one is found in the joined image by shifting dx or dy whole tiles, using
    // joined.width as the row stride.
    for (auto [dx, dy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
      const PixelWindow one = tileWindow(z, x + dx, y + dy, margin);
      ElevationGrid part = gridFor(one);
      source.fill(one, part);
      const Rgba alone = renderView(v, part, margin);
      int differing = 0;
      for (int r = 0; r < kTileSize; ++r)
        for (int c = 0; c < kTileSize; ++c)
          for (int k = 0; k < 4; ++k)
            differing += alone.pixels[(r * kTileSize + c) * 4 + k] !=
                         joined.pixels[((r + dy * kTileSize) * joined.width + c + dx * kTileSize) * 4 + k];
      EXPECT_EQ(differing, 0) << viewName(v) << " tile +" << dx << ",+" << dy;
    }
  }
}

// Every view's tile comes back exactly as computed: a narrow ditch keeps its colour, and the
// edge of the data its transparency.
TEST(Tiles, EachViewsEncodingKeepsEveryPixel) {
  ModelSource source;
  const int z = 17;
  const std::int64_t x = 64892, y = 43120;
  const int margin = marginFor(z, y);
  const PixelWindow window = tileWindow(z, x, y, margin);
  ElevationGrid grid = gridFor(window);
  source.fill(window, grid);
  for (int r = 0; r < grid.height; ++r)
    for (int c = 0; c < margin + 40; ++c) grid.z[r * grid.width + c] = NAN;  // no data in the west
  for (View v : {View::Hillshade, View::Detail, View::Slrm, View::Svf, View::Combined}) {
    const Rgba image = renderView(v, grid, margin, z);
    const std::string webp = encodeWebp(image, encodingFor(v));
    int w = 0, h = 0;
    std::uint8_t* back = WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size(), &w, &h);
    ASSERT_TRUE(back) << viewName(v);
    ASSERT_EQ(w, image.width);
    int differing = 0;
    // Alpha must match at every pixel. Colour is compared only where the pixel is not fully
    // transparent, since a fully transparent pixel's colour is never seen.
    for (std::size_t p = 0; p < image.pixels.size(); p += 4) {
      if (back[p + 3] != image.pixels[p + 3]) ++differing;
      else if (image.pixels[p + 3] != 0)
        for (int k = 0; k < 3; ++k) differing += back[p + k] != image.pixels[p + k];
    }
    // WebPDecodeRGBA allocates the buffer, which is why it is released with WebPFree.
    WebPFree(back);
    EXPECT_EQ(differing, 0) << viewName(v);
  }
}

TEST(Tiles, ServiceAnswersEveryRequestWithoutCrashing) {
  auto model = std::make_unique<ModelSource>();
  // The raw pointer is taken before ownership moves into the service, so fills can still be read
  // afterwards.
  ModelSource* seen = model.get();
  std::vector<std::unique_ptr<ElevationSource>> sources;
  sources.push_back(std::move(model));
  ReliefService service(std::move(sources));
  struct Case {
    const char* path;
    int status;
  };
  // One valid tile, followed by an unknown view, zoom 12 below the served range, column 70000
  // beyond the 65536 columns of zoom 16, and a path-traversal attempt.
  const Case cases[] = {{"/pro/svf/16/32446/21560.webp", 200},
                        {"/pro/banana/16/32446/21560.webp", 404},
                        {"/pro/svf/12/1/1.webp", 404},
                        {"/pro/svf/16/70000/1.webp", 404},
                        {"/pro/svf/16/../../etc/passwd", 404}};
  for (const Case& c : cases) {
    const ReliefAnswer a = service.answer(c.path);
    EXPECT_EQ(a.status, c.status) << c.path;
    if (a.status == 200) {
      EXPECT_EQ(a.contentType, "image/webp");
      // A WebP file is a RIFF container, with "RIFF" at byte 0 and "WEBP" at byte 8.
      EXPECT_EQ(a.body.substr(0, 4), "RIFF");
      EXPECT_EQ(a.body.substr(8, 4), "WEBP");
    }
  }
  // Only the one well-formed request filled a grid.
  EXPECT_EQ(seen->fills, 1) << "bad requests never reach a source";
  // A callback that reports true makes the service answer 499 without filling, so fills stays at
  // 1.
  EXPECT_EQ(service.answer("/pro/svf/16/32446/21560.webp", [] { return true; }).status, 499)
      << "a tile the page dropped is not computed";
  EXPECT_EQ(seen->fills, 1);

  // Without a source that serves, the tile is empty, not an error.
  ReliefService none({});
  // An empty source list gives 204 No Content rather than 404.
  EXPECT_EQ(none.answer("/pro/svf/16/32446/21560.webp").status, 204);
}

}  // namespace
}  // namespace corvane::relief
