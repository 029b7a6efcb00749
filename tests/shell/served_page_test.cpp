/*
 * Checks that ServedPage answers from the packed table but swaps the page's packed configuration
 * script for a browser one. It also checks that its content policy carries that script's digest
 * and the given origins.
 */
#include "core/served_page.h"

#include <gtest/gtest.h>

#include <array>

#include "test_table.h"

namespace {

// kPageConfig is the packed configuration script; kBrowserConfig is what a browser should receive
// in its place.
const std::string kPageConfig = "window.CORVANE = Object.freeze({ \"platform\": \"desktop\" });\n";
const std::string kBrowserConfig = "window.CORVANE = Object.freeze({ \"platform\": \"web\" });\n";
const std::array<std::string_view, 1> kOrigins{"https://tiles.example"};

// Both paths that hold the packed configuration text are answered with the browser configuration,
// so the swap is not tied to one file name. Other files and fallbacks pass through unchanged.
TEST(ServedPage, TheConfigurationTellsThePageItIsInABrowser) {
  TestTable files({{"/index.html", "<!DOCTYPE html>"},
                   {"/config.js", kPageConfig},
                   {"/generated/settings.js", kPageConfig},  // wherever the page keeps it
                   {"/app.js", "window.CV = {};"}});
  const corvane::ServedPage page(files.table(), kOrigins,
                                 corvane::ConfigScripts{kPageConfig, kBrowserConfig, "'sha256-browser'"});
  const std::pair<std::string, std::string> cases[] = {
      {"/config.js", kBrowserConfig}, {"/generated/settings.js", kBrowserConfig}, {"/app.js", "window.CV = {};"},
      {"/", "<!DOCTYPE html>"},       {"/no-such-file.js", "<!DOCTYPE html>"},
  };
  for (const auto& [path, body] : cases) EXPECT_EQ(page.answer(path).body, body) << path;
  EXPECT_EQ(page.answer("/config.js").contentType, "text/javascript; charset=utf-8");
  EXPECT_TRUE(page.answer("/").withPolicy);
  EXPECT_NE(page.contentPolicy().find("script-src 'self' 'sha256-browser'; "), std::string::npos)
      << page.contentPolicy();
  EXPECT_NE(page.contentPolicy().find("https://tiles.example"), std::string::npos);
}

}  // namespace
