/*
 * Keeps a sliding window of crash times: once entries kSpan old are dropped, a third crash inside
 * the window refuses the reload.
 */
#include "core/crash_reload.h"

namespace corvane {

bool CrashReloadGuard::reloadAfterCrash(Clock::time_point now) {
  while (!crashes_.empty() && now - crashes_.front() >= kSpan) crashes_.pop_front();
  crashes_.push_back(now);
  return static_cast<int>(crashes_.size()) < kCrashesToStop;
}

}  // namespace corvane
