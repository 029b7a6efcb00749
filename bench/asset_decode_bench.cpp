// Lookup plus Brotli decode of the largest embedded page file, as the shell
// does for every request. `--write-largest FILE` writes that file's stored
// (compressed) bytes, for comparison with the brotli command.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/asset_table.h"

namespace {

// Picks the entry with the largest decoded size (rawLength), comparing with > so a tie keeps the
// earlier entry; the lambda runs only on the first call, and later calls reuse its pointer.
const corvane::AssetEntry& largest() {
  static const corvane::AssetEntry* best = [] {
    const corvane::AssetEntry* found = nullptr;
    for (const corvane::AssetEntry& e : corvane::embeddedAssets().entries())
      if (!found || e.rawLength > found->rawLength) found = &e;
    return found;
  }();
  return *best;
}

void LookupAndDecodeLargest(benchmark::State& state) {
  const corvane::AssetTable table = corvane::embeddedAssets();
  // The key is built once from pointer and length, outside the timed loop, so each iteration
  // measures only find and decompress.
  const std::string key(largest().key, largest().keyLength);
  for (auto _ : state) {
    const corvane::AssetEntry* entry = table.find(key);
    auto bytes = corvane::decompress(*entry);
    benchmark::DoNotOptimize(bytes);
  }
  // Throughput counts decoded bytes, so the reported rate is raw output per second, not stored
  // input per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(largest().rawLength));
  state.SetLabel(key + " " + std::to_string(largest().dataLength) + " -> " + std::to_string(largest().rawLength) +
                 " bytes");
}
BENCHMARK(LookupAndDecodeLargest)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void LookupOnly(benchmark::State& state) {
  const corvane::AssetTable table = corvane::embeddedAssets();
  const std::string key(largest().key, largest().keyLength);
  // The same lookup without the decode; subtracting its time from the first benchmark gives the
  // decode's share.
  for (auto _ : state) benchmark::DoNotOptimize(table.find(key));
}
BENCHMARK(LookupOnly);

}  // namespace

int main(int argc, char** argv) {
  // Writes the stored bytes (dataLength of them), prints key, stored size and raw size, and runs
  // no benchmarks.
  if (argc == 3 && !std::strcmp(argv[1], "--write-largest")) {
    std::ofstream(argv[2], std::ios::binary)
        .write(reinterpret_cast<const char*>(largest().data), static_cast<std::streamsize>(largest().dataLength));
    std::printf("%.*s %zu %zu\n", static_cast<int>(largest().keyLength), largest().key, largest().dataLength,
                largest().rawLength);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
