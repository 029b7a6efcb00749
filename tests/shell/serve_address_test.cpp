#include "core/serve_address.h"

#include <gtest/gtest.h>

namespace {

TEST(ServeAddress, AcceptsLoopbackOnly) {
  struct Case { const char* text; const char* host; int port; };
  const Case accepted[] = {
      {"8080", "127.0.0.1", 8080}, {"0", "127.0.0.1", 0},       {"127.0.0.1:47000", "127.0.0.1", 47000},
      {"localhost:1", "localhost", 1}, {"LOCALHOST:2", "localhost", 2}, {"[::1]:65535", "::1", 65535},
      {"::1:8080", "::1", 8080},
  };
  for (const Case& c : accepted) {
    std::string error;
    auto address = corvane::parseServeAddress(c.text, error);
    ASSERT_TRUE(address) << c.text << ": " << error;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
  }
  for (const char* text : {"0.0.0.0:8080", "192.168.1.2:80", "[::]:80", "example.org:80", "127.0.0.2:80",
                           ":80", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:80x", "", "abc"}) {
    std::string error;
    EXPECT_FALSE(corvane::parseServeAddress(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
