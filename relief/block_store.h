// Decoded elevation blocks kept in memory, least recently used dropped, with
// one load at a time per block: neighbouring tiles asked together share it.
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace corvane::relief {

template <typename Block>
class BlockStore {
 public:
  struct Loaded {
    std::shared_ptr<const Block> block;  // null: nothing here
    bool keep = true;                    // false for failures, which are tried again next time
  };

  explicit BlockStore(std::size_t capacity) : capacity_(capacity) {}

  Loaded get(const std::string& key, const std::function<Loaded()>& load) {
    std::shared_future<Loaded> pending;
    std::promise<Loaded> mine;
    bool loader = false;
    {
      std::lock_guard lock(mutex_);
      if (auto it = map_.find(key); it != map_.end()) {
        order_.splice(order_.begin(), order_, it->second.position);
        pending = it->second.result;
      } else {
        loader = true;
        pending = mine.get_future().share();
        order_.push_front(key);
        map_[key] = {pending, order_.begin()};
        while (map_.size() > capacity_) {
          map_.erase(order_.back());
          order_.pop_back();
        }
      }
    }
    if (!loader) return pending.get();
    Loaded result;
    try {
      result = load();
    } catch (...) {
      result = {nullptr, false};
    }
    mine.set_value(result);
    if (!result.keep) {
      std::lock_guard lock(mutex_);
      if (auto it = map_.find(key); it != map_.end()) {
        order_.erase(it->second.position);
        map_.erase(it);
      }
    }
    return result;
  }

 private:
  struct Slot {
    std::shared_future<Loaded> result;
    std::list<std::string>::iterator position;
  };
  std::size_t capacity_;
  std::mutex mutex_;
  std::list<std::string> order_;
  std::unordered_map<std::string, Slot> map_;
};

}  // namespace corvane::relief
