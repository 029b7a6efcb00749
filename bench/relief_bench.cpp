// Relief tiles: the shade against GDAL's own hillshade in this process (the
// anchor), each view's compute time and WebP encode for one 256-pixel tile of
// zoom 17 with its margin, and whole tiles answered from elevation in the disk
// cache (a new engine each time, so nothing is in memory).
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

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
      g.z[r * w.width + c] =
          float(testing::earthworks((c - w.width / 2.0) * g.cell[r], (w.height / 2.0 - r) * g.cell[r]));
  return g;
}

// The anchor: the same 256 x 256 shade values from the same elevation, one
// pixel of border on each side (what both need for the gradient), one ground
// size for every row (gdaldem knows no other), on an in-memory dataset.
ElevationGrid shadeGrid() {
  int margin = 0;
  const ElevationGrid tile = tileGrid(margin);
  const int size = kTileSize + 2;
  ElevationGrid g = uniformGrid(size, size, tile.cell[tile.height / 2]);
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) g.z[r * size + c] = tile.at(c + margin - 1, r + margin - 1);
  return g;
}

GDALDatasetH memoryDataset(const ElevationGrid& g) {
  GDALAllRegister();
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", g.width, g.height, 1, GDT_Float32, nullptr);
  double transform[6] = {0, g.cell[0], 0, 0, 0, -g.cell[0]};
  GDALSetGeoTransform(ds, transform);
  std::vector<float> z = g.z;
  if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, g.width, g.height, z.data(), g.width, g.height,
                   GDT_Float32, 0, 0) != CE_None)
    std::abort();
  return ds;
}

GDALDatasetH gdaldemShade(GDALDatasetH source, GDALDEMProcessingOptions* options) {
  int usageError = 0;
  return GDALDEMProcessing("", source, "hillshade", nullptr, options, &usageError);
}

GDALDEMProcessingOptions* multidirectionalOptions() {
  char* argv[] = {const_cast<char*>("-multidirectional"), const_cast<char*>("-of"), const_cast<char*>("MEM"), nullptr};
  return GDALDEMProcessingOptionsNew(argv, nullptr);
}

ShadeSettings multidirectional() {
  ShadeSettings s;
  s.multidirectional = true;
  return s;
}

void BM_ShadeGdaldemInProcess(benchmark::State& state) {
  const ElevationGrid g = shadeGrid();
  GDALDatasetH source = memoryDataset(g);
  GDALDEMProcessingOptions* options = multidirectionalOptions();
  for (auto _ : state) GDALClose(gdaldemShade(source, options));
  GDALDEMProcessingOptionsFree(options);
  GDALClose(source);
  state.SetLabel("gdaldem hillshade -multidirectional, 256 x 256 of a 258 x 258 MEM dataset");
}
BENCHMARK(BM_ShadeGdaldemInProcess)->Unit(benchmark::kMillisecond);

void BM_ShadeEngine(benchmark::State& state) {
  const ElevationGrid g = shadeGrid();
  for (auto _ : state) benchmark::DoNotOptimize(shade(g, 1, multidirectional()));
  // The same pixels: the largest difference from gdaldem, in its grey levels (1 + 254 * light).
  GDALDatasetH source = memoryDataset(g);
  GDALDEMProcessingOptions* options = multidirectionalOptions();
  GDALDatasetH theirs = gdaldemShade(source, options);
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(g.width) * g.height);
  if (GDALRasterIO(GDALGetRasterBand(theirs, 1), GF_Read, 0, 0, g.width, g.height, grey.data(), g.width, g.height,
                   GDT_Byte, 0, 0) != CE_None)
    std::abort();
  GDALClose(theirs);
  GDALDEMProcessingOptionsFree(options);
  GDALClose(source);
  const Field mine = shade(g, 1, multidirectional());
  long worst = 0;
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c) {
      const double light = mine[r * kTileSize + c];
      const long level = light <= 0 ? 1 : std::lround(1 + 254 * light);
      worst = std::max(worst, std::labs(level - grey[(r + 1) * g.width + c + 1]));
    }
  state.SetLabel("the same 256 x 256 values; at most " + std::to_string(worst) + " grey level(s) from gdaldem");
}
BENCHMARK(BM_ShadeEngine)->Unit(benchmark::kMillisecond);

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
  for (auto _ : state) bytes = encodeWebp(image, encodingFor(view)).size();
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
      return FetchResult{
          200, "image/tiff",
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
    fs::remove_all(cache / "tiles");  // computed from the elevation, not a kept tile
    auto service = makeReliefService({"", "http://ea.test", offline, cache});
    state.ResumeTiming();
    status = service->answer(path).status;
  }
  state.SetLabel(std::string(viewName(view)) + (status == 200 ? "" : " FAILED " + std::to_string(status)));
}
BENCHMARK(BM_TileFromDiskCache)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A revisit after a restart: the finished tile read back from the disk.
void BM_FinishedTileFromDisk(benchmark::State& state) {
  const fs::path cache = filledCache();
  const View view = kViews[state.range(0)];
  const std::string path = "/pro/" + std::string(viewName(view)) + "/17/64892/43120.webp";
  auto offline = [](const std::string&) { return FetchResult{0, "", "", "offline"}; };
  makeReliefService({"", "http://ea.test", offline, cache})->answer(path);
  int status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto service = makeReliefService({"", "http://ea.test", offline, cache});
    state.ResumeTiming();
    status = service->answer(path).status;
  }
  state.SetLabel(std::string(viewName(view)) + (status == 200 ? "" : " FAILED " + std::to_string(status)));
}
BENCHMARK(BM_FinishedTileFromDisk)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
