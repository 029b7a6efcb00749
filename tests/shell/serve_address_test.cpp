/*
 * Tests parsing of the address the server listens on, which must be loopback. It also checks the
 * Host-header test that a request names exactly the served host and port.
 */
#include "core/serve_address.h"

#include <gtest/gtest.h>

namespace {

TEST(ServeAddress, AcceptsLoopbackOnly) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  const Case accepted[] = {
      {"8080", "127.0.0.1", 8080},     {"0", "127.0.0.1", 0},           {"127.0.0.1:47000", "127.0.0.1", 47000},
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
  for (const char* text : {"0.0.0.0:8080", "192.168.1.2:80", "[::]:80", "example.org:80", "127.0.0.2:80", ":80",
                           "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:80x", "", "abc"}) {
    std::string error;
    EXPECT_FALSE(corvane::parseServeAddress(text, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(ServeAddress, AnswersOnlyItsOwnHost) {
  struct Case {
    const char* host;
    int port;
    bool served;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", 8080, true},
      {"localhost:8080", 8080, true},
      {"LocalHost:8080", 8080, true},
      {"[::1]:8080", 8080, true},
      {"localhost", 80, true},
      {"127.0.0.1:8081", 8080, false},  // another port on this machine
      {"localhost", 8080, false},       // default port is not the one served
      {"localhost:", 8080, false},
      {"localhost:08080", 8080, false},
      {"rebind.example:8080", 8080, false},  // a name that resolves to 127.0.0.1
      {"127.0.0.1.nip.io:8080", 8080, false},
      {"localhost.:8080", 8080, false},
      {"localhost.evil.example:8080", 8080, false},
      {"user@localhost:8080", 8080, false},
      {"127.0.0.2:8080", 8080, false},
      {"::1:8080", 8080, false},  // an IPv6 host needs its brackets
      {"[::1]", 8080, false},
      {"[::2]:8080", 8080, false},
      {"0.0.0.0:8080", 8080, false},
      {"192.168.1.2:8080", 8080, false},
      {"localhost:8080 ", 8080, false},
      {"", 8080, false},
  };
  for (const Case& c : cases) EXPECT_EQ(corvane::isServedHost(c.host, c.port), c.served) << '"' << c.host << '"';
}

}  // namespace
