// Relief tiles: each view's compute time and WebP encode for one 256-pixel
// tile of zoom 17 with its margin, and whole tiles answered from elevation in
// the disk cache (a new engine each time, so nothing is in memory).
//
//   corvane-bench-relief [--write-grid FILE.asc]   (the grid, for gdaldem)
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "relief/ea_wcs_source.h"
#include "relief/relief_service.h"
#include "relief/tile_geometry.h"
#include "relief/views.h"
#include "relief/webp_codec.h"
#include "synthetic_models.h"

namespace {

using namespace corvane::relief;
namespace fs = std::filesystem;

constexpr int kZ = 17;
constexpr std::int64_t kX = 64892, kY = 43120;  // near Avebury

// The tile's window filled with synthetic earthworks at its true ground size.
ElevationGrid tileGrid(int& margin) {
  margin = marginFor(kZ, kY);
  const PixelWindow w = tileWindow(kZ, kX, kY, margin);
  ElevationGrid g = gridFor(w);
  for (int r = 0; r < w.height; ++r)
    for (int c = 0; c < w.width; ++c)
      g.z[r * w.width + c] = float(testing::earthworks((c - w.width / 2.0) * g.cell[r], (w.height / 2.0 - r) * g.cell[r]));
  return g;
}

const View kViews[] = {View::Hillshade, View::Detail, View::Slrm, View::Svf, View::Combined};

void BM_ViewCompute(benchmark::State& state) {
  int margin = 0;
  const ElevationGrid g = tileGrid(margin);
  const View view = kViews[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(renderView(view, g, margin));
  state.SetLabel(std::string(viewName(view)) + ", margin " + std::to_string(margin));
}
BENCHMARK(BM_ViewCompute)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_WebpEncode(benchmark::State& state) {
  int margin = 0;
  const ElevationGrid g = tileGrid(margin);
  const View view = kViews[state.range(0)];
  const Rgba image = renderView(view, g, margin);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = encodeWebp(image).size();
  state.SetLabel(std::string(viewName(view)) + ", " + std::to_string(bytes) + " bytes");
}
BENCHMARK(BM_WebpEncode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The blocks a tile needs, put in a disk cache as the engine would have left them.
fs::path filledCache() {
  static const fs::path folder = [] {
    const fs::path f = fs::temp_directory_path() / "corvane-bench-relief-cache";
    fs::remove_all(f);
    auto fetch = [](const std::string& url) {
      const auto e = url.find("subset=E("), n = url.find("subset=N(");
      const double e0 = std::stod(url.substr(e + 9)), n0 = std::stod(url.substr(n + 9));
      return FetchResult{200, "image/tiff",
                         testing::nationalGridTiff(e0, n0 + kEaBlockMetres, 500, 500, 1.0,
                                                   [](double e, double n) { return testing::earthworks(e - 410000, n - 170000); }),
                         ""};
    };
    makeReliefService({"", "http://ea.test", fetch, f})->answer("/pro/svf/17/64892/43120.webp");
    return f;
  }();
  return folder;
}

void BM_TileFromDiskCache(benchmark::State& state) {
  const fs::path cache = filledCache();
  const View view = kViews[state.range(0)];
  const std::string path = "/pro/" + std::string(viewName(view)) + "/17/64892/43120.webp";
  auto offline = [](const std::string&) { return FetchResult{0, "", "", "offline"}; };
  int status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto service = makeReliefService({"", "http://ea.test", offline, cache});
    state.ResumeTiming();
    status = service->answer(path).status;
  }
  state.SetLabel(std::string(viewName(view)) + (status == 200 ? "" : " FAILED " + std::to_string(status)));
}
BENCHMARK(BM_TileFromDiskCache)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--write-grid")) {
    int margin = 0;
    const ElevationGrid g = tileGrid(margin);
    ElevationGrid uniform = g;
    uniform.cell.assign(g.height, g.cell[g.height / 2]);
    testing::writeAsciiGrid(uniform, argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
