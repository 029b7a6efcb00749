/*
 * Checks the rule CrashReloadGuard applies when the page dies: reload unless this is the third
 * death within a minute. reset starts the count afresh.
 */
#include "core/crash_reload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using corvane::CrashReloadGuard;
using std::chrono::seconds;

// One scenario: crash times and the expected reload decision for each, in step.
struct Case {
  std::string name;
  std::vector<int> crashAt;  // seconds since start
  std::vector<bool> reload;  // the decision after each
};

// Trace of "only the last minute counts": at 61, the death at 0 is over a minute old, so only 30
// and 61 count and the page reloads. At 62, the deaths at 30, 61 and 62 make three, so it stops.
TEST(CrashReloadGuard, StopsAfterThreeDeathsWithinAMinute) {
  const Case cases[] = {
      {"one death reloads", {0}, {true}},
      {"the third quick death stops", {0, 1, 2}, {true, true, false}},
      {"and so does every later one", {0, 1, 2, 3}, {true, true, false, false}},
      {"deaths far apart always reload", {0, 60, 120, 180}, {true, true, true, true}},
      {"only the last minute counts", {0, 30, 61, 62}, {true, true, true, false}},
      {"just inside the minute", {0, 30, 59}, {true, true, false}},
  };
  for (const Case& c : cases) {
    CrashReloadGuard guard;
    // Times are fixed offsets from the clock's zero, so the results do not depend on the real
    // time.
    const auto start = CrashReloadGuard::Clock::time_point{} + seconds(1000);
    for (std::size_t i = 0; i < c.crashAt.size(); ++i)
      EXPECT_EQ(guard.reloadAfterCrash(start + seconds(c.crashAt[i])), c.reload[i]) << c.name << ", death " << i + 1;
  }
}

// Three quick deaths stop reloading. After reset the same guard allows two more reloads before
// refusing again.
TEST(CrashReloadGuard, TheUsersReloadCountsAfresh) {
  CrashReloadGuard guard;
  const auto t = CrashReloadGuard::Clock::time_point{} + seconds(1000);
  guard.reloadAfterCrash(t);
  guard.reloadAfterCrash(t + seconds(1));
  EXPECT_FALSE(guard.reloadAfterCrash(t + seconds(2)));
  guard.reset();
  EXPECT_TRUE(guard.reloadAfterCrash(t + seconds(3)));
  EXPECT_TRUE(guard.reloadAfterCrash(t + seconds(4)));
  EXPECT_FALSE(guard.reloadAfterCrash(t + seconds(5)));
}

}  // namespace
