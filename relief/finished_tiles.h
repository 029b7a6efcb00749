// Recently finished relief tiles, so a revisit is answered without fetching
// or computing: a bounded memory store of the newest, and behind it an
// optional bounded disk folder (least recently used go first in both).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "relief/disk_cache.h"

namespace corvane::relief {

// 4 MB holds 600 or more tiles (2-7 KB each): a few screens of every view.
inline constexpr std::uint64_t kFinishedTilesMemoryBytes = 4ull << 20;

class FinishedTiles {
 public:
  explicit FinishedTiles(std::uint64_t memoryBytes = kFinishedTilesMemoryBytes,
                         std::shared_ptr<DiskCache> disk = nullptr);

  // The tile's WebP bytes; an empty string is a tile with no ground (204).
  std::optional<std::string> get(const std::string& key);
  void put(const std::string& key, std::string_view webp);

  std::uint64_t memoryBytes() const;

 private:
  struct Entry {
    std::string key;
    std::string webp;
  };
  void keepLocked(const std::string& key, std::string webp);

  std::uint64_t maxBytes_;
  std::shared_ptr<DiskCache> disk_;
  mutable std::mutex mutex_;
  std::uint64_t total_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
};

}  // namespace corvane::relief
