// How long a tile may wait for its elevation, and whether anyone still wants it.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

namespace corvane::relief {

// A tile waits at most this long for its elevation, then answers an error. A user takes a tile
// still blank after a few seconds as broken, and the map asks again for what it still shows;
// waiting longer only holds a worker that other tiles need. Blocks still coming carry on in the
// background and serve the next request.
inline constexpr std::chrono::milliseconds kTileDeadline{5000};

// How often a waiting tile asks whether the page still wants it: a tenth of a second frees the
// worker soon after the map has moved on, for the price of a cheap check.
inline constexpr std::chrono::milliseconds kDroppedPoll{100};
// A server's "no block here" is believed this long, then asked again: it may have been a passing fault.
inline constexpr std::chrono::minutes kMissingBlockRetry{5};

struct FillLimit {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::time_point::max();
  std::function<bool()> dropped;  // true once the asker has gone (the page dropped the request)

  bool wasDropped() const { return dropped && dropped(); }
  bool passed() const { return Clock::now() >= deadline || wasDropped(); }

  // Waits for a result until the limit passes; true when the result is there.
  template <typename T>
  bool wait(const std::shared_future<T>& result) const {
    for (;;) {
      const Clock::time_point now = Clock::now();
      const Clock::time_point until = deadline - now > kDroppedPoll ? now + kDroppedPoll : deadline;
      if (result.wait_until(until) == std::future_status::ready) return true;
      if (passed()) return false;
    }
  }
};

}  // namespace corvane::relief
