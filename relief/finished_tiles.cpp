/*
 * Keeps finished tiles in a memory store, with an optional disk cache behind it. The memory store
 * is bounded by the bytes of keys plus bodies and drops the least recently used first. A disk hit
 * is copied into memory, and each put goes to both. One mutex guards the list, the map and the
 * total, and disk calls run outside it.
 */
#include "relief/finished_tiles.h"

namespace corvane::relief {

FinishedTiles::FinishedTiles(std::uint64_t memoryBytes, std::shared_ptr<DiskCache> disk)
    : maxBytes_(memoryBytes), disk_(std::move(disk)) {}

std::uint64_t FinishedTiles::memoryBytes() const {
  std::lock_guard lock(mutex_);
  return total_;
}

// The caller holds the mutex. A replaced key's old bytes leave the total first, and a tile larger
// than the whole store is then not kept at all.
void FinishedTiles::keepLocked(const std::string& key, std::string webp) {
  const std::uint64_t size = key.size() + webp.size();
  if (auto it = byKey_.find(key); it != byKey_.end()) {
    total_ -= it->second->key.size() + it->second->webp.size();
    order_.erase(it->second);
    byKey_.erase(it);
  }
  if (size > maxBytes_) return;
  while (!order_.empty() && total_ + size > maxBytes_) {
    total_ -= order_.back().key.size() + order_.back().webp.size();
    byKey_.erase(order_.back().key);
    order_.pop_back();
  }
  order_.push_front({key, std::move(webp)});
  byKey_[key] = order_.begin();
  total_ += size;
}

std::optional<std::string> FinishedTiles::get(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = byKey_.find(key); it != byKey_.end()) {
      order_.splice(order_.begin(), order_, it->second);
      return it->second->webp;
    }
  }
  if (!disk_) return std::nullopt;
  auto stored = disk_->get(key);
  if (stored) {
    std::lock_guard lock(mutex_);
    keepLocked(key, *stored);
  }
  return stored;
}

void FinishedTiles::put(const std::string& key, std::string_view webp) {
  {
    std::lock_guard lock(mutex_);
    keepLocked(key, std::string(webp));
  }
  if (disk_) disk_->put(key, webp);
}

}  // namespace corvane::relief
