// Whether to reload the page after its process died. A page that dies on
// every load is not reloaded again and again: after a few deaths in a short
// time the window asks the user instead.
#pragma once

#include <chrono>
#include <deque>

namespace corvane {

class CrashReloadGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kCrashesToStop = 3;
  static constexpr std::chrono::seconds kSpan{60};

  // Records a death of the page at `now`; true when the page should be
  // reloaded, false once kCrashesToStop deaths fall within kSpan.
  bool reloadAfterCrash(Clock::time_point now);

  // The user asked for a reload: count afresh.
  void reset() { crashes_.clear(); }

 private:
  std::deque<Clock::time_point> crashes_;
};

}  // namespace corvane
