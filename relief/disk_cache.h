// A bounded folder of fetched elevation files; the least recently used go
// first when it is full. A folder that cannot be created turns caching off for
// the run; a write that fails loses only that entry (a full disk may clear), and
// reading goes on. Fetching works either way, only slower.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane::relief {

class DiskCache {
 public:
  DiskCache(std::filesystem::path folder, std::uint64_t maxBytes);

  std::optional<std::string> get(const std::string& key);
  void put(const std::string& key, std::string_view bytes);

  bool enabled() const;
  std::uint64_t storedBytes() const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  struct Entry {
    std::string file;
    std::uint64_t size;
  };
  void disable(const std::string& why);
  void writeFailedLocked();
  void evictLocked(std::uint64_t incoming);
  static std::string fileNameFor(const std::string& key);

  std::filesystem::path folder_;
  std::uint64_t maxBytes_;
  mutable std::mutex mutex_;
  bool enabled_ = true;
  bool writeFailureSaid_ = false;
  std::uint64_t total_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byFile_;
};

}  // namespace corvane::relief
