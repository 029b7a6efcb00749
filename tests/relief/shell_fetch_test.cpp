// The shell's fetcher for elevation goes only to the configured origins, and
// served tiles notice a browser that has gone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "relief_host/relief_host.h"

namespace {

TEST(ShellFetch, RefusesEveryAddressOutsideTheConfiguredOrigins) {
  // Port 9 on loopback: nothing listens, so a request that did go out fails
  // with a connection error, not with the refusal.
  const auto fetch = corvane::soupFetcher({"http://127.0.0.1:9", "https://environment.data.gov.uk"});
  for (const char* url : {"http://127.0.0.2:9/15/1/1.webp", "http://127.0.0.1:90/15/1/1.webp",
                          "http://127.0.0.1:9.evil.example/x", "https://environment.data.gov.uk.evil.example/wcs",
                          "http://environment.data.gov.uk/wcs", "http://127.0.0.1:9"}) {
    const auto got = fetch(url);
    EXPECT_EQ(got.status, 0) << url;
    EXPECT_EQ(got.error, "not a configured origin") << url;
  }
  const auto out = fetch("http://127.0.0.1:9/15/1/1.webp");
  EXPECT_EQ(out.status, 0);
  EXPECT_NE(out.error, "not a configured origin");
}

}  // namespace

// A served tile stops when the browser closes its connection; a quiet, open one keeps going.
TEST(ShellServe, SeesWhenThePeerClosesTheConnection) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  GSocket* ours = g_socket_new_from_fd(fds[0], nullptr);
  ASSERT_NE(ours, nullptr);
  const auto closed = corvane::peerClosed(ours);
  g_object_unref(ours);  // the check keeps its own reference
  EXPECT_FALSE(closed());
  close(fds[1]);
  EXPECT_TRUE(closed());
}
