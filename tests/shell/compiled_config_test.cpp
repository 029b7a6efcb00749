/*
 * Exercises buildCompiledConfigOnStartupThread, which calls a table source on a separate thread
 * and returns the product settings, page address, permission grants and content policy built from
 * it. The table sources here record the stack size of the thread that calls them, throw, or lack
 * the page, so the test can check the thread's stack and that failures reach the caller.
 * versionNumbers is checked separately on sample version strings.
 */
#include "core/compiled_config.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

#include "test_table.h"

namespace {

// Written by tableWithPage from inside the source call, so it holds the startup thread's stack
// size once the build returns.
std::size_t gStackSize = 0;

// The TestTable is static so it outlives each call that returns its table.
corvane::AssetTable tableWithPage() {
  static TestTable files({{"/index.html", "<html></html>"}, {"/app.js", "1"}});
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstacksize(&attr, &gStackSize);
  pthread_attr_destroy(&attr);
  return files.table();
}

corvane::AssetTable tableWithoutPage() {
  static TestTable files(std::map<std::string, std::string>{{"/app.js", "1"}});
  return files.table();
}

// Throws so the test can see whether an exception raised on the startup thread crosses back to the
// caller.
corvane::AssetTable failingSource() { throw std::runtime_error("broken table"); }

TEST(CompiledConfig, BuiltOnAStartupThreadWithAnEightMebibyteStack) {
  corvane::CompiledConfig config = corvane::buildCompiledConfigOnStartupThread(tableWithPage);
  EXPECT_GE(gStackSize, 8u * 1024u * 1024u);
  EXPECT_EQ(config.product.name, "Corvane Maps");
  EXPECT_EQ(config.product.version, "1.0.5");
  EXPECT_EQ(config.pageUrl(), config.product.scheme + "://" + config.product.host + "/index.html");
  EXPECT_TRUE(config.grants(corvane::WebPermission::Geolocation));
  EXPECT_TRUE(config.grants(corvane::WebPermission::Clipboard));
  EXPECT_FALSE(config.grants(corvane::WebPermission::Camera));
  EXPECT_FALSE(config.grants(corvane::WebPermission::Notifications));
  EXPECT_EQ(config.contentPolicy.rfind("default-src 'self'; ", 0), 0u);
}

// Both a throwing source and a table without "/index.html" come back as std::runtime_error in the
// calling thread.
TEST(CompiledConfig, FailuresOnTheStartupThreadReachTheCaller) {
  EXPECT_THROW(corvane::buildCompiledConfigOnStartupThread(failingSource), std::runtime_error);
  EXPECT_THROW(corvane::buildCompiledConfigOnStartupThread(tableWithoutPage), std::runtime_error);
}

// Missing parts read 0 ("2.14" gives micro 0), text after the numbers is ignored ("-beta"), and a
// part that is not a number reads 0 ("x" in "x.2.3").
TEST(CompiledConfig, VersionNumbersReadTheProductVersion) {
  struct Case {
    const char* version;
    unsigned major, minor, micro;
  };
  const Case cases[] = {
      {"1.0.5", 1, 0, 5}, {"2.14", 2, 14, 0}, {"1.0.5-beta", 1, 0, 5}, {"", 0, 0, 0}, {"x.2.3", 0, 2, 3},
  };
  for (const Case& c : cases) {
    const corvane::VersionNumbers v = corvane::versionNumbers(c.version);
    EXPECT_EQ(v.major, c.major) << c.version;
    EXPECT_EQ(v.minor, c.minor) << c.version;
    EXPECT_EQ(v.micro, c.micro) << c.version;
  }
}

}  // namespace
