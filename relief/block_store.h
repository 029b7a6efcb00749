// Decoded elevation blocks kept in memory, least recently used dropped, with
// one load at a time per block: neighbouring tiles asked together share it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace corvane::relief {

template <typename Block>
class BlockStore {
 public:
  struct Loaded {
    std::shared_ptr<const Block> block;  // null: nothing here
    bool keep = true;                    // false for failures, which are tried again next time
    // Kept only this long when set: "nothing here" from a server may be a passing fault.
    std::chrono::steady_clock::duration keepFor{};
  };

  explicit BlockStore(std::size_t capacity) : state_(std::make_shared<State>(capacity)) {}

  // The block, loading it here unless it is kept or already coming.
  Loaded get(const std::string& key, const std::function<Loaded()>& load) {
    Claim claim = state_->claim(key);
    if (!claim.mine) return claim.result.get();
    return State::settle(state_, key, claim, load);
  }

  // The block as a result to wait for: a load not yet under way starts on a thread of its own,
  // so the blocks of a tile come in parallel. The load finishes and is kept even when no one
  // waits for it any more, so `load` must own what it uses.
  std::shared_future<Loaded> start(const std::string& key, std::function<Loaded()> load) {
    Claim claim = state_->claim(key);
    if (claim.mine)
      std::thread([state = state_, key, claim, load = std::move(load)]() mutable {
        State::settle(state, key, claim, load);
      }).detach();
    return claim.result;
  }

 private:
  struct Claim {
    std::shared_future<Loaded> result;
    std::shared_ptr<std::promise<Loaded>> promise;  // set when this caller loads the block
    std::uint64_t serial = 0;
    bool mine = false;
  };

  struct State {
    explicit State(std::size_t capacity) : capacity(capacity) {}

    Claim claim(const std::string& key) {
      std::lock_guard lock(mutex);
      if (auto it = map.find(key); it != map.end() && std::chrono::steady_clock::now() >= it->second.expires) {
        order.erase(it->second.position);
        map.erase(it);
      }
      if (auto it = map.find(key); it != map.end()) {
        order.splice(order.begin(), order, it->second.position);
        return {it->second.result, nullptr, it->second.serial, false};
      }
      Claim mine{{}, std::make_shared<std::promise<Loaded>>(), ++serials, true};
      mine.result = mine.promise->get_future().share();
      order.push_front(key);
      map[key] = {mine.result, order.begin(), mine.serial};
      while (map.size() > capacity) {
        map.erase(order.back());
        order.pop_back();
      }
      return mine;
    }

    static Loaded settle(const std::shared_ptr<State>& self, const std::string& key, const Claim& claim,
                         const std::function<Loaded()>& load) {
      Loaded result;
      try {
        result = load();
      } catch (...) {
        result = {nullptr, false};
      }
      if (!result.keep || result.keepFor.count() > 0) {
        // A failure is gone before anyone sees it, so whoever asks after it loads afresh. Only this
        // load's own entry: the key may have been dropped and asked for again since.
        std::lock_guard lock(self->mutex);
        if (auto it = self->map.find(key); it != self->map.end() && it->second.serial == claim.serial) {
          if (result.keep) {
            it->second.expires = std::chrono::steady_clock::now() + result.keepFor;
          } else {
            self->order.erase(it->second.position);
            self->map.erase(it);
          }
        }
      }
      claim.promise->set_value(result);
      return result;
    }

    struct Slot {
      std::shared_future<Loaded> result;
      std::list<std::string>::iterator position;
      std::uint64_t serial = 0;
      std::chrono::steady_clock::time_point expires = std::chrono::steady_clock::time_point::max();
    };
    std::size_t capacity;
    std::mutex mutex;
    std::uint64_t serials = 0;
    std::list<std::string> order;
    std::unordered_map<std::string, Slot> map;
  };

  std::shared_ptr<State> state_;
};

}  // namespace corvane::relief
