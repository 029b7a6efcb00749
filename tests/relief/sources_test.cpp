// Elevation sources behind fake fetchers, and the disk cache under them.
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "relief/block_store.h"
#include "relief/disk_cache.h"
#include "relief/ea_wcs_source.h"
#include "relief/gdal_library.h"
#include "relief/relief_service.h"
#include "relief/terrain_source.h"
#include "synthetic_models.h"

#include <webp/decode.h>

namespace corvane::relief {
namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const std::string& name) {
  const fs::path p = fs::temp_directory_path() / ("corvane-relief-" + name);
  fs::remove_all(p);
  return p;
}

// The engine as the tests run it: these fakes are slow on a busy machine, and only the tests of
// stalls are about the deadline, so the others wait as long as it takes.
std::unique_ptr<ReliefService> patientService(ReliefSettings settings) {
  settings.tileDeadline = std::chrono::minutes(10);
  return makeReliefService(settings);
}

// Heights of the terrain model: a function of the global pixel at the tiles' zoom.
double terrainHeight(std::int64_t gx, std::int64_t gy) { return 100.0 + (gx % 700) * 0.25 - (gy % 300) * 0.5; }

// Lossless encoding is slow: each synthetic tile is made once per test run.
std::string encoded(std::int64_t tx, std::int64_t ty) {
  static std::mutex mutex;
  static std::map<std::pair<std::int64_t, std::int64_t>, std::string> made;
  std::lock_guard lock(mutex);
  auto& bytes = made[{tx, ty}];
  if (bytes.empty())
    bytes = testing::terrariumTile(512, [&](int c, int r) { return terrainHeight(tx * 512 + c, ty * 512 + r); });
  return bytes;
}

struct FakeTerrain {
  std::atomic<int> calls{0};
  std::string damage;  // "truncate" or "garbage" spoils every answer
  Fetcher fetcher() {
    return [this](const std::string& url) {
      ++calls;
      std::smatch m;
      static const std::regex tile(R"(^http://terrain\.test/(\d+)/(\d+)/(\d+)\.webp$)");
      if (!std::regex_match(url, m, tile)) return FetchResult{404, "text/plain", "no", ""};
      const std::int64_t tx = std::stoll(m[2]), ty = std::stoll(m[3]);
      std::string body = encoded(tx, ty);
      if (damage == "truncate") body.resize(body.size() / 2);
      if (damage == "garbage") body = std::string(body.size(), '\x42');
      return FetchResult{200, "image/webp", body, ""};
    };
  }
};

TEST(TerrainSource, FillsPixelsFromTerrariumTilesAndKeepsThemOnDisk) {
  const fs::path folder = freshFolder("terrain");
  FakeTerrain fake;
  const PixelWindow w{16, 32446 * 256 - 20, 21560 * 256 - 20, 296, 296};
  for (int run = 0; run < 2; ++run) {  // the second run is a new program start: disk only
    auto cache = std::make_shared<DiskCache>(folder, 64 << 20);
    TerrainSource source("http://terrain.test", fake.fetcher(), cache);
    ASSERT_TRUE(source.serves(w));
    ElevationGrid grid = gridFor(w);
    ASSERT_EQ(source.fill(w, grid), FillResult::Filled);
    for (auto [c, r] : {std::pair{0, 0}, std::pair{150, 7}, std::pair{295, 295}})
      EXPECT_NEAR(grid.z[r * w.width + c], terrainHeight(w.x0 + c, w.y0 + r), 1.0 / 256) << c << "," << r;
  }
  EXPECT_EQ(fake.calls, 4) << "four tiles under the window, fetched once";
}

// Zoom 17 is finer than any terrain tile: it is drawn from zoom 15, between pixel centres.
TEST(TerrainSource, ZoomFinerThanTheTilesInterpolatesTheFinest) {
  FakeTerrain fake;
  TerrainSource source("http://terrain.test", fake.fetcher(), nullptr);
  const PixelWindow w{17, 64892 * 256 - 20, 43120 * 256 - 20, 296, 296};
  ASSERT_TRUE(source.serves(w));
  ElevationGrid grid = gridFor(w);
  ASSERT_EQ(source.fill(w, grid), FillResult::Filled);
  int checked = 0;
  for (int r = 0; r < w.height; ++r)
    for (int c = 0; c < w.width; ++c) {
      // Where the model is a plane between the zoom-15 pixels around this one, so is the answer.
      const double u = (w.x0 + c + 0.5) / 2 - 0.5, v = (w.y0 + r + 0.5) / 2 - 0.5;
      const double along = std::fmod(u, 700.0), down = std::fmod(v, 300.0);
      if (along < 1 || along > 698 || down < 1 || down > 298) continue;
      ASSERT_NEAR(grid.z[r * w.width + c], 100.0 + along * 0.25 - down * 0.5, 0.01) << c << "," << r;
      ++checked;
    }
  EXPECT_GT(checked, 80000);
}

TEST(TerrainSource, DamagedTilesFailTheTileAndAreNotKept) {
  for (const char* damage : {"truncate", "garbage"}) {
    const fs::path folder = freshFolder(std::string("damaged-") + damage);
    FakeTerrain fake;
    fake.damage = damage;
    ReliefSettings settings{"http://terrain.test", "", fake.fetcher(), folder};
    auto service = patientService(settings);
    EXPECT_EQ(service->answer("/pro/hillshade/15/16223/10802.webp").status, 502) << damage;
    std::size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(folder)) files += e.is_regular_file();
    EXPECT_EQ(files, 0u) << damage;
    fake.damage.clear();  // the next ask tries again
    EXPECT_EQ(service->answer("/pro/hillshade/15/16223/10802.webp").status, 200) << damage;
  }
}

// The National Grid position of a Web Mercator pixel centre, independently of the source.
std::pair<double, double> nationalGridOf(int z, double gx, double gy) {
  OGRSpatialReference wgs, bng;
  wgs.importFromEPSG(4326);
  bng.importFromEPSG(27700);
  wgs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  bng.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&wgs, &bng));
  double x = pixelLongitude(z, gx), y = pixelLatitude(z, gy);
  t->Transform(1, &x, &y);
  return {x, y};
}

double plane(double e, double n) { return 0.01 * (e - 400000) + 0.02 * (n - 170000) + 100; }

struct FakeWcs {
  std::atomic<int> calls{0};
  std::string answer = "tiff";  // "tiff", "xml", "truncate"
  Fetcher fetcher() {
    return [this](const std::string& url) {
      ++calls;
      std::smatch m;
      static const std::regex coverage(
          R"(^http://ea\.test/geoservices/datasets/13787b9a-26a4-4775-8523-806d13af58fc/wcs\?.*request=GetCoverage.*subset=E\((\d+),(\d+)\)&subset=N\((\d+),(\d+)\).*$)");
      if (!std::regex_match(url, m, coverage)) return FetchResult{400, "text/plain", "bad", ""};
      if (answer == "xml")
        return FetchResult{
            200, "application/xml",
            "<?xml version=\"1.0\"?><ows:ExceptionReport><ows:Exception exceptionCode=\"NoApplicableCode\"/>"
            "</ows:ExceptionReport>",
            ""};
      const double e0 = std::stod(m[1]), e1 = std::stod(m[2]), n0 = std::stod(m[3]), n1 = std::stod(m[4]);
      std::string tiff = testing::nationalGridTiff(e0, n1, int(e1 - e0), int(n1 - n0), 1.0, plane);
      if (answer == "truncate") tiff.resize(tiff.size() / 3);
      return FetchResult{200, "image/tiff", tiff, ""};
    };
  }
};

TEST(EaWcsSource, ReadsNationalGridBlocksAtTheRightPlace) {
  FakeWcs fake;
  EaWcsSource source("http://ea.test", fake.fetcher(), nullptr);
  const int z = 17;
  const PixelWindow w = tileWindow(z, 64892, 43120, 30);  // Wiltshire
  ASSERT_TRUE(source.serves(w));
  ElevationGrid grid = gridFor(w);
  ASSERT_EQ(source.fill(w, grid), FillResult::Filled);
  for (auto [c, r] : {std::pair{0, 0}, std::pair{158, 100}, std::pair{315, 315}}) {
    auto [e, n] = nationalGridOf(z, w.x0 + c + 0.5, w.y0 + r + 0.5);
    EXPECT_NEAR(grid.z[r * w.width + c], plane(e, n), 0.02) << c << "," << r;
  }
  EXPECT_GE(fake.calls, 1);
  EXPECT_LE(fake.calls, 4) << "a z17 tile with its margin spans at most four 500 m blocks";
  EXPECT_FALSE(source.serves(tileWindow(17, 20000, 43120, 30))) << "outside England";
  EXPECT_FALSE(source.serves(tileWindow(14, 8111, 5390, 5))) << "zoom 14 comes from the terrain tiles";
}

TEST(EaWcsSource, ErrorDocumentsAndTruncatedFilesGiveAnErrorAnswer) {
  for (const char* answer : {"xml", "truncate"}) {
    FakeWcs fake;
    fake.answer = answer;
    auto service = patientService({"", "http://ea.test", fake.fetcher(), freshFolder(std::string("wcs-") + answer)});
    EXPECT_EQ(service->answer("/pro/svf/17/64892/43120.webp").status, 502) << answer;
    EXPECT_EQ(readGeoTiff(answer == std::string("xml") ? "<ExceptionReport/>" : "II*\0garbage").has_value(), false);
  }
  // England without the 1 m model falls back to the terrain tiles.
  FakeWcs broken;
  broken.answer = "xml";
  FakeTerrain terrain;
  auto fetch = [&](const std::string& url) {
    return url.starts_with("http://ea.test") ? broken.fetcher()(url) : terrain.fetcher()(url);
  };
  auto service = patientService({"http://terrain.test", "http://ea.test", fetch, {}});
  EXPECT_EQ(service->answer("/pro/svf/16/32446/21560.webp").status, 200);
}

// Where England's 1 m model ends (a border, the coast) the terrain tiles fill in: the tile is
// whole and the two sources meet without a step, though they differ by half a metre.
TEST(Sources, WhereTheOneMetreModelEndsTheTerrainFillsInWithoutASeam) {
  const int z = 16;
  const std::int64_t x = 32446, y = 21560;  // near Avebury
  // The ground: a gentle plane over the global pixels of zoom 16.
  auto ground = [&](double gx, double gy) { return 120.0 + 0.02 * (gx - x * 256.0) + 0.01 * (gy - y * 256.0); };
  const double cut = std::round(nationalGridOf(z, (x + 0.5) * 256, (y + 0.5) * 256).first);
  auto wcs = [&](const std::string& url) {
    std::smatch m;
    static const std::regex coverage(R"(subset=E\((\d+),(\d+)\)&subset=N\((\d+),(\d+)\))");
    if (!std::regex_search(url, m, coverage)) return FetchResult{400, "text/plain", "bad", ""};
    const double e0 = std::stod(m[1]), e1 = std::stod(m[2]), n1 = std::stod(m[4]);
    const int size = int(e1 - e0);
    // Each 1 m cell's place in Web Mercator, by GDAL's own transformation.
    OGRSpatialReference wgs, bng;
    wgs.importFromEPSG(4326);
    bng.importFromEPSG(27700);
    wgs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    bng.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&bng, &wgs));
    std::vector<double> lon(static_cast<std::size_t>(size) * size), lat(lon.size());
    for (int r = 0; r < size; ++r)
      for (int c = 0; c < size; ++c) {
        lon[r * size + c] = e0 + c + 0.5;
        lat[r * size + c] = n1 - r - 0.5;
      }
    t->Transform(static_cast<int>(lon.size()), lon.data(), lat.data());
    const double world = 256.0 * (1 << z);
    return FetchResult{200, "image/tiff",
                       testing::nationalGridTiff(
                           e0, n1, size, size, 1.0,
                           [&](double e, double n) {
                             if (e >= cut) return -9999.0;  // the model stops here
                             const std::size_t i =
                                 static_cast<std::size_t>(n1 - n - 0.5) * size + std::size_t(e - e0 - 0.5);
                             const double gx = (lon[i] + 180.0) / 360.0 * world;
                             const double sinLat = std::sin(lat[i] * M_PI / 180.0);
                             const double gy = (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * M_PI)) * world;
                             return ground(gx, gy);
                           }),
                       ""};
  };
  std::atomic<int> terrainCalls{0};
  auto terrain = [&](const std::string& url) {
    ++terrainCalls;
    std::smatch m;
    static const std::regex tile(R"(^http://terrain\.test/15/(\d+)/(\d+)\.webp$)");
    if (!std::regex_match(url, m, tile)) return FetchResult{404, "text/plain", "no", ""};
    const std::int64_t tx = std::stoll(m[1]), ty = std::stoll(m[2]);
    // Half a metre above the 1 m model, as two models of the same ground may be.
    return FetchResult{
        200, "image/webp",
        testing::terrariumTile(512, [&](int c, int r) { return ground(tx * 512 + c + 0.5, ty * 512 + r + 0.5) + 0.5; }),
        ""};
  };
  auto service = patientService(
      {"http://terrain.test",
       "http://ea.test",
       [&](const std::string& url) { return url.starts_with("http://ea.test") ? wcs(url) : terrain(url); },
       {}});
  const ReliefAnswer answer = service->answer("/pro/hillshade/" + std::to_string(z) + "/" + std::to_string(x) + "/" +
                                              std::to_string(y) + ".webp");
  ASSERT_EQ(answer.status, 200);
  EXPECT_GT(terrainCalls, 0) << "the terrain filled in past the cut";
  int width = 0, height = 0;
  std::uint8_t* rgba =
      WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(answer.body.data()), answer.body.size(), &width, &height);
  ASSERT_NE(rgba, nullptr);
  ASSERT_EQ(width, 256);
  int transparent = 0;
  for (int p = 0; p < width * height; ++p) transparent += rgba[4 * p + 3] != 255;
  EXPECT_EQ(transparent, 0) << "the tile is whole";
  // Greys of each column, and where the cut crosses the middle row.
  std::vector<double> column(width, 0.0);
  for (int c = 0; c < width; ++c)
    for (int r = 0; r < height; ++r) column[c] += rgba[4 * (r * width + c)] / double(height);
  int cutColumn = -1;
  for (int c = 0; c < width && cutColumn < 0; ++c)
    if (nationalGridOf(z, x * 256.0 + c + 0.5, y * 256.0 + 128).first >= cut) cutColumn = c;
  ASSERT_GT(cutColumn, 20);
  ASSERT_LT(cutColumn, width - 20);
  // One plane on both sides: the same grey either side of the cut, and no line along it.
  const double model = column[5], terrainSide = column[width - 6];
  EXPECT_NEAR(model, terrainSide, 1.5);
  for (int c = 0; c < width; ++c) EXPECT_NEAR(column[c], model, 4.0) << "column " << c << ", the cut at " << cutColumn;
  WebPFree(rgba);
}

// An elevation server that takes every request and answers none until the test lets it go.
// Its state outlives the test: loads still waiting on it finish in the background.
struct HungServer {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int calls = 0;
  };
  std::shared_ptr<State> state = std::make_shared<State>();
  Fetcher fetcher() {
    return [s = state](const std::string&) {
      std::unique_lock lock(s->mutex);
      ++s->calls;
      s->changed.notify_all();
      s->changed.wait(lock, [&] { return s->released; });
      return FetchResult{0, "", "", "server went away"};
    };
  }
  // Waits (on the event, not a timer) until `n` requests have come in.
  bool waitForCalls(int n) {
    std::unique_lock lock(state->mutex);
    return state->changed.wait_for(lock, std::chrono::minutes(2), [&] { return state->calls >= n; });
  }
  int calls() {
    std::lock_guard lock(state->mutex);
    return state->calls;
  }
  ~HungServer() {
    std::lock_guard lock(state->mutex);
    state->released = true;
    state->changed.notify_all();
  }
};

TEST(Stalls, AHungServerGivesAnErrorAtTheTilesDeadlineAndIsAskedOncePerBlock) {
  HungServer hung;
  ReliefSettings settings{"http://terrain.test", "", hung.fetcher(), {}};
  settings.tileDeadline = std::chrono::milliseconds(300);
  auto service = makeReliefService(settings);
  const char* tile = "/pro/svf/16/32446/21560.webp";  // its window lies on four terrain tiles
  EXPECT_EQ(service->answer(tile).status, 504);
  EXPECT_TRUE(hung.waitForCalls(4)) << "the four blocks are asked for together, not one after another";
  // Asked again while they are still coming: the same deadline, no second request for them.
  EXPECT_EQ(service->answer(tile).status, 504);
  EXPECT_EQ(hung.calls(), 4);
}

TEST(Stalls, ATileThePageDroppedStopsWaitingAndIsNotComputed) {
  HungServer hung;
  ReliefSettings settings{"http://terrain.test", "", hung.fetcher(), {}};
  settings.tileDeadline = std::chrono::hours(1);
  auto service = makeReliefService(settings);
  // Dropped while its elevation is on the way: it stops waiting long before the deadline.
  auto droppedOnceAsked = [&] { return hung.calls() >= 1; };
  EXPECT_EQ(service->answer("/pro/svf/16/32446/21560.webp", droppedOnceAsked).status, 499);
  // Dropped before it began: nothing is fetched or computed.
  ASSERT_TRUE(hung.waitForCalls(4));
  const int before = hung.calls();
  EXPECT_EQ(service->answer("/pro/svf/16/40000/21560.webp", [] { return true; }).status, 499);
  EXPECT_EQ(hung.calls(), before);
}

TEST(GdalLibrary, LoadsEveryCallFromTheSystemsGdalAndSaysWhyAnotherFileWillNot) {
  ASSERT_NE(gdalLibrary(), nullptr);
  std::string error;
  EXPECT_EQ(loadGdalLibrary("libcorvane-no-such-gdal.so.0", error), nullptr);
  EXPECT_NE(error.find("libcorvane-no-such-gdal.so.0"), std::string::npos) << error;
  EXPECT_EQ(loadGdalLibrary("libm.so.6", error), nullptr);
  EXPECT_EQ(error, "no GDALAllRegister in it");
}

TEST(DiskCache, HitsEvictsTheLeastRecentlyUsedAndRemembersAcrossRuns) {
  const fs::path folder = freshFolder("cache");
  const std::string kb(1000, 'x');
  {
    DiskCache cache(folder, 3500);  // room for three entries of ~1 kB
    cache.put("a", kb);
    cache.put("b", kb);
    cache.put("c", kb);
    EXPECT_EQ(cache.get("a"), kb);  // a is now the most recent
    cache.put("d", kb);             // b goes
    EXPECT_FALSE(cache.get("b"));
    EXPECT_TRUE(cache.get("c"));
    EXPECT_LE(cache.storedBytes(), 3500u);
  }
  DiskCache again(folder, 3500);
  EXPECT_EQ(again.get("d"), kb);
  EXPECT_EQ(again.get("a"), kb);
  EXPECT_FALSE(again.get("b"));
  again.put("huge", std::string(5000, 'y'));  // larger than the whole cache: not kept, nothing lost
  EXPECT_FALSE(again.get("huge"));
  EXPECT_TRUE(again.get("c"));
}

TEST(DiskCache, UnusableFolderTurnsCachingOffButTilesStillCome) {
  const fs::path root = freshFolder("unusable");
  fs::create_directories(root);
  std::ofstream(root / "file") << "not a folder";
  DiskCache blocked(root / "file" / "cache", 1 << 20);  // cannot be created
  EXPECT_FALSE(blocked.enabled());
  blocked.put("k", "v");
  EXPECT_FALSE(blocked.get("k"));

  // A folder that disappears under us (as on a removed disk): writes fail quietly, nothing breaks.
  DiskCache vanishing(root / "vanishing", 1 << 20);
  ASSERT_TRUE(vanishing.enabled());
  fs::remove_all(root / "vanishing");
  std::ofstream(root / "vanishing") << "now a file";
  vanishing.put("k", "v");
  EXPECT_FALSE(vanishing.get("k"));

  FakeTerrain fake;
  auto service = patientService({"http://terrain.test", "", fake.fetcher(), root / "file" / "cache"});
  EXPECT_EQ(service->answer("/pro/combined/15/16223/10802.webp").status, 200);
}

TEST(DiskCache, OneFailedWriteLosesThatEntryOnlyAndReadsGoOn) {
  const fs::path folder = freshFolder("failed-write");
  DiskCache cache(folder, 1 << 20);
  cache.put("kept", "old");
  cache.put("spoilt", "first");
  fs::path spoiltFile;
  for (auto& e : fs::directory_iterator(folder)) {
    std::string key;
    std::getline(std::ifstream(e.path()) >> std::ws, key);
    if (key == "spoilt") spoiltFile = e.path();
  }
  ASSERT_FALSE(spoiltFile.empty());
  fs::create_directory(spoiltFile.string() + ".part");  // the next write of this entry cannot be made
  cache.put("spoilt", "second");
  EXPECT_EQ(cache.get("kept"), "old") << "reading goes on after a failed write";
  EXPECT_FALSE(cache.get("spoilt")) << "the stale entry is not served";
  EXPECT_TRUE(cache.enabled());
  fs::remove(spoiltFile.string() + ".part");
  cache.put("spoilt", "third");
  EXPECT_EQ(cache.get("spoilt"), "third") << "and writing resumes when it can";
}

// A server's "nothing here" is believed for a while, then asked again, so a tile comes back
// once the server has recovered.
TEST(BlockStore, AMissingBlockIsAskedAgainAfterAWhile) {
  BlockStore<int> store(8);
  int loads = 0;
  auto missing = [&] {
    ++loads;
    return BlockStore<int>::Loaded{nullptr, true, std::chrono::milliseconds(30)};
  };
  EXPECT_FALSE(store.get("k", missing).block);
  EXPECT_FALSE(store.get("k", missing).block);
  EXPECT_EQ(loads, 1) << "believed for a while";
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  auto found = [&] {
    ++loads;
    return BlockStore<int>::Loaded{std::make_shared<const int>(7), true};
  };
  auto again = store.get("k", found);
  ASSERT_TRUE(again.block);
  EXPECT_EQ(*again.block, 7);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(*store.get("k", missing).block, 7) << "a found block is kept";
  EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace corvane::relief
