// The shell's fetcher for elevation goes only to the configured origins.
#include <gtest/gtest.h>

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
