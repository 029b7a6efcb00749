// Finished tiles are kept, bounded, in memory and on disk; only good answers are kept and marked cacheable.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "relief/finished_tiles.h"
#include "relief/relief_service.h"

namespace corvane::relief {
namespace {

// A tilted plane, or a failure when told to fail.
class CountingSource : public ElevationSource {
 public:
  // Fills every window with the plane 0.3 per column plus 0.1 per row. When `failing` is set, it
  // returns Failed and leaves the grid untouched.
  std::string_view name() const override { return "counting"; }
  bool serves(const PixelWindow&) const override { return true; }
  FillResult fill(const PixelWindow& w, ElevationGrid& grid) override {
    // Counted before the failure check, so failed attempts count too.
    ++fills;
    if (failing) return FillResult::Failed;
    for (int r = 0; r < w.height; ++r)
      for (int c = 0; c < w.width; ++c) grid.z[r * w.width + c] = float(0.3 * c + 0.1 * r);
    return FillResult::Filled;
  }
  int fills = 0;
  bool failing = false;
};

// A subfolder per process id keeps concurrent test runs apart, and any leftover from an earlier
// run is removed so every test starts empty.
std::filesystem::path freshFolder(const char* name) {
  auto folder = std::filesystem::temp_directory_path() / ("corvane-finished-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(folder);
  return folder;
}

TEST(FinishedTiles, RevisitIsAnsweredFromTheStoreAndFailuresAreNeverKept) {
  auto owned = std::make_unique<CountingSource>();
  // The service takes ownership, so this raw pointer is kept to flip `failing` and read `fills`
  // later.
  CountingSource* source = owned.get();
  std::vector<std::unique_ptr<ElevationSource>> sources;
  sources.push_back(std::move(owned));
  ReliefService service(std::move(sources));

  const char* tile = "/pro/hillshade/16/32446/21560.webp";
  const ReliefAnswer first = service.answer(tile);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.cacheControl, kFinishedTileCacheControl);
  const ReliefAnswer again = service.answer(tile);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(again.cacheControl, kFinishedTileCacheControl);
  // One fill for two answers: the second came from the finished store.
  EXPECT_EQ(source->fills, 1) << "a revisit neither fetches nor computes";

  source->failing = true;
  const char* other = "/pro/svf/16/32446/21561.webp";
  const ReliefAnswer failed = service.answer(other);
  EXPECT_EQ(failed.status, 502);
  EXPECT_EQ(failed.cacheControl, "no-store");
  source->failing = false;
  // Three fills: the first tile, the failed attempt and the retry. The retry happened because the
  // failure was never stored.
  EXPECT_EQ(service.answer(other).status, 200) << "a failure is not remembered";
  EXPECT_EQ(source->fills, 3);
  // The same tile written with leading zeros in its column is not given the finished-tile cache
  // header.
  EXPECT_EQ(service.answer("/pro/svf/16/0032446/21561.webp").cacheControl, "no-store");
}

TEST(FinishedTiles, MemoryIsBoundedAndTheDiskKeepsTilesAcrossRuns) {
  const auto folder = freshFolder("tiles");
  const std::string tileA(1000, 'a'), tileB(1000, 'b'), tileC(1000, 'c');
  {
    // Memory holds 2100 bytes, enough for two 1000-byte tiles; the disk holds 1 MiB.
    FinishedTiles store(2100, std::make_shared<DiskCache>(folder, 1 << 20));
    store.put("a", tileA);
    store.put("b", tileB);
    // An empty tile is stored as a value and later reads back as "", which is distinct from an
    // absent entry.
    store.put("none", "");  // a tile with no ground
    store.put("c", tileC);
    // Adding c pushes memory past 2100 bytes, so a is evicted from memory but remains on disk.
    EXPECT_LE(store.memoryBytes(), 2100u);
    EXPECT_EQ(store.get("a"), tileA) << "what memory let go, the disk still has";
  }
  // A new store over the same folder finds on disk what the previous one wrote.
  FinishedTiles nextRun(2100, std::make_shared<DiskCache>(folder, 1 << 20));
  EXPECT_EQ(nextRun.get("b"), tileB);
  EXPECT_EQ(nextRun.get("none"), "");
  EXPECT_FALSE(nextRun.get("d").has_value());

  // Memory only: the oldest go first and nothing larger than the whole store is kept.
  FinishedTiles memory(2100);
  memory.put("a", tileA);
  memory.put("b", tileB);
  memory.put("c", tileC);
  EXPECT_FALSE(memory.get("a").has_value());
  EXPECT_EQ(memory.get("c"), tileC);
  // 5000 bytes exceed the whole 2100-byte store, so the tile is not kept and nothing else is
  // evicted to make room; b survives.
  memory.put("huge", std::string(5000, 'h'));
  EXPECT_FALSE(memory.get("huge").has_value());
  EXPECT_EQ(memory.get("b"), tileB);
  // Removes the per-process parent folder, including this test's folder.
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace corvane::relief
