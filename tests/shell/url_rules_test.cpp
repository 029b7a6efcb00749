/*
 * Tests URL classification and the shell's navigation policy. A table of URLs checks which count
 * as internal to the page's scheme and host, and which external ones may be handed off. A policy
 * built on the same scheme and host is then checked for the navigations it allows and the URLs it
 * passes to its open callback.
 */
#include "core/url_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell_policy.h"

namespace {

struct UrlCase {
  const char* url;
  bool internal;
  bool handOff;  // when external
};

// The cases include user-info, path and suffix tricks where the page's host appears in the text
// but the real host differs; all of these must come out external.
TEST(UrlRules, InternalAndHandOffTable) {
  const UrlCase cases[] = {
      {"corvane://app.corvane/index.html", true, false},
      {"CORVANE://app.corvane/x", true, false},
      {"corvane://other/x", true, false},  // the page's own scheme, whatever the host
      {"blob:corvane://app.corvane/1234", true, false},
      {"about:blank", true, false},
      {"https://app.corvane/help", true, false},
      {"http://APP.corvane:8080/x", true, false},
      {"https://user@app.corvane/x", true, false},
      {"https://example.org/page", false, true},
      {"https://app.corvane.evil.example/", false, true},
      {"https://evil.example/@app.corvane", false, true},
      {"https://app.corvane@evil.example/", false, true},
      {"mailto:finds@example.org", false, true},
      {"http://example.org/", false, false},
      {"tel:+441234", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"ftp://app.corvane/x", false, false},
      {"data:text/html,hi", false, false},
      {"not a url", false, false},
      {"", false, false},
  };
  for (const UrlCase& c : cases) {
    EXPECT_EQ(corvane::isInternalUrl(c.url, "corvane", "app.corvane"), c.internal) << c.url;
    // Hand-off is checked only for external URLs, so handOff is ignored wherever internal is true.
    if (!c.internal) {
      EXPECT_EQ(corvane::qualifiesForHandOff(c.url), c.handOff) << c.url;
    }
  }
}

TEST(ShellPolicy, NavigationsAndNewWindows) {
  std::vector<std::string> opened;
  corvane::ProductInfo product;
  product.scheme = "corvane";
  product.host = "app.corvane";
  // The callback appends each URL the policy hands off, so the final comparison checks both which
  // URLs were passed on and in what order.
  corvane::ShellPolicy policy(
      product, [&](const std::string& url) { opened.push_back(url); }, std::nullopt);

  EXPECT_TRUE(policy.allowNavigation("corvane://app.corvane/index.html#12/51.5/-1.8"));
  EXPECT_FALSE(policy.allowNavigation("https://example.org/terms"));
  EXPECT_FALSE(policy.allowNavigation("mailto:support@example.org"));
  EXPECT_FALSE(policy.allowNavigation("http://example.org/"));  // dropped, not handed off
  EXPECT_FALSE(policy.allowNavigation("tel:+441234"));
  policy.refuseNewWindow("https://example.org/share");
  policy.refuseNewWindow("http://example.org/insecure");
  policy.refuseNewWindow("corvane://app.corvane/index.html");  // no window, no hand-off
  // Only the https and mailto URLs reach the callback. The plain http, tel and own-scheme ones are
  // refused without hand-off, matching the table above.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/terms", "mailto:support@example.org",
                                              "https://example.org/share"}));
  EXPECT_EQ(policy.chooseDownload("report.pdf"), std::nullopt);  // no Downloads folder
}

}  // namespace
