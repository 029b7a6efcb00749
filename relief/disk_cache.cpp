/*
 * Keeps fetched elevation files in one folder under a byte limit, dropping the least recently
 * used. Each file is named by a hash of its key and begins with the key on a line, so reads can
 * reject a name shared by two keys. An in-memory list ordered by use, indexed by file name, tracks
 * sizes and the running total; the constructor rebuilds it from the files' modification times,
 * which get refreshes. put writes to a ".part" file and renames it, so only whole entries ever
 * carry the final name.
 */
#include "relief/disk_cache.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace corvane::relief {
namespace fs = std::filesystem;

namespace {

// Each file starts with its key and a newline, so a clash of names is caught.
std::optional<std::string> readEntry(const fs::path& path, const std::string& key) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string stored;
  // A different stored key means another key hashed to the same file name, or a damaged file; both
  // read as a miss.
  if (!std::getline(in, stored) || stored != key) return std::nullopt;
  const std::streamoff start = in.tellg();
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (start < 0 || end < start) return std::nullopt;
  in.seekg(start);
  std::string body(static_cast<std::size_t>(end - start), '\0');
  if (!in.read(body.data(), static_cast<std::streamsize>(body.size()))) return std::nullopt;
  return body;
}

}  // namespace

// If the folder cannot be made or is not a directory, caching stays off for the whole run and
// every get and put returns at once.
DiskCache::DiskCache(fs::path folder, std::uint64_t maxBytes) : folder_(std::move(folder)), maxBytes_(maxBytes) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec || !fs::is_directory(folder_, ec)) {
    disable("cannot create " + folder_.string());
    return;
  }
  // What earlier runs left, oldest use last.
  struct Found {
    std::string file;
    std::uint64_t size;
    fs::file_time_type used;
  };
  std::vector<Found> found;
  for (const auto& item : fs::directory_iterator(folder_, ec)) {
    const std::string name = item.path().filename().string();
    std::error_code e1, e2;
    // A ".part" file is a write that never reached its rename, so it is removed rather than
    // indexed.
    if (name.ends_with(".part")) {
      fs::remove(item.path(), e1);
      continue;
    }
    if (!name.ends_with(".bin")) continue;
    const auto size = item.file_size(e1);
    const auto used = item.last_write_time(e2);
    if (!e1 && !e2) found.push_back({name, size, used});
  }
  // Newest first, so the back of order_ is the least recently used and eviction starts there.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.used > b.used; });
  for (const Found& f : found) {
    order_.push_back({f.file, f.size});
    byFile_[f.file] = std::prev(order_.end());
    total_ += f.size;
  }
  std::lock_guard lock(mutex_);
  // This brings an older folder within a maxBytes that may be lower than before.
  evictLocked(0);
}

std::string DiskCache::fileNameFor(const std::string& key) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  char name[32];
  // The name is the 64-bit hash in 16 hex digits. Distinct keys may share a name, which
  // readEntry's key check catches.
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
  return name;
}

bool DiskCache::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

std::uint64_t DiskCache::storedBytes() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void DiskCache::disable(const std::string& why) {
  if (enabled_) std::fprintf(stderr, "corvane-maps: elevation cache off (%s)\n", why.c_str());
  enabled_ = false;
}

// The message is printed once per run; later failures stay silent and still lose only their own
// entry.
void DiskCache::writeFailedLocked() {
  if (!writeFailureSaid_)
    std::fprintf(stderr, "corvane-maps: cannot write in the cache %s\n", folder_.string().c_str());
  writeFailureSaid_ = true;
}

std::optional<std::string> DiskCache::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (!enabled_) return std::nullopt;
  const std::string file = fileNameFor(key);
  auto it = byFile_.find(file);
  if (it == byFile_.end()) return std::nullopt;
  auto body = readEntry(folder_ / file, key);
  if (!body) return std::nullopt;
  // A hit moves to the front of the order. The new write time carries that order across a restart,
  // since the constructor sorts by it.
  order_.splice(order_.begin(), order_, it->second);
  std::error_code ec;
  fs::last_write_time(folder_ / file, fs::file_time_type::clock::now(), ec);  // recency survives a restart
  return body;
}

void DiskCache::evictLocked(std::uint64_t incoming) {
  // Drops the oldest entries until the incoming bytes fit. For example, with a limit of 100, 90
  // stored and 30 incoming, entries go until at most 70 remain. When order_ is empty the loop
  // stops even if the total would still exceed the limit.
  while (!order_.empty() && total_ + incoming > maxBytes_) {
    const Entry& last = order_.back();
    std::error_code ec;
    fs::remove(folder_ / last.file, ec);
    total_ -= last.size;
    byFile_.erase(last.file);
    order_.pop_back();
  }
}

void DiskCache::put(const std::string& key, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  // The size counts the key line and its newline as well as the body, matching what is written to
  // disk.
  const std::uint64_t size = key.size() + 1 + bytes.size();
  // An entry larger than the whole limit could never fit, so it is not written.
  if (!enabled_ || size > maxBytes_) return;
  const std::string file = fileNameFor(key);
  // A replaced entry leaves the count first; the rename below overwrites its file.
  if (auto it = byFile_.find(file); it != byFile_.end()) {
    total_ -= it->second->size;
    order_.erase(it->second);
    byFile_.erase(it);
  }
  evictLocked(size);
  const fs::path part = folder_ / (file + ".part");
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << key << '\n';
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(part, ec);
      writeFailedLocked();
      return;
    }
  }
  std::error_code ec;
  fs::rename(part, folder_ / file, ec);
  if (ec) {
    fs::remove(part, ec);
    writeFailedLocked();
    return;
  }
  // The entry is recorded only once its file has its final name, so the index never points at a
  // partial file.
  order_.push_front({file, size});
  byFile_[file] = order_.begin();
  total_ += size;
}

}  // namespace corvane::relief
