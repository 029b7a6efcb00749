/*
 * Checks how a request path is resolved against an in-memory asset table and turned into a
 * response. resolveAsset is tested on its own for the served key and the fallback step.
 * answerAssetRequest is tested for status, body, content type and whether the content policy is
 * attached. The shared fixture from pageFiles supplies a page, scripts, a binary glyph file, a
 * name with a space and an empty file, so each resolution and fallback case has a real entry to
 * land on.
 */
#include "core/asset_request.h"

#include <gtest/gtest.h>

#include "test_table.h"

namespace {

using corvane::answerAssetRequest;

// Keys start with "/" and bodies are raw bytes. The glyph body is built with an explicit length so
// its leading NUL byte is kept rather than ending the string.
TestTable pageFiles() {
  return TestTable({
      {"/index.html", "<!DOCTYPE html><title>page</title>"},
      {"/app.js", "console.log('app')"},
      {"/i18n/cy.js", "// cy"},
      {"/about.html", "<p>about</p>"},
      {"/docs/index.html", "<p>docs</p>"},
      {"/places/n/ab.json", "{\"a\":1}"},
      {"/vendor/fonts/NotoSans-Bold/0-255.pbf", std::string("\x00\x01\x02", 3)},
      {"/My File.txt", "spaced"},
      {"/empty.txt", ""},
  });
}

// In the cases below, fallbackStep is 0 for the key as asked, 1 after adding ".html", 2 after
// adding "/index.html", and 3 when the page itself is served.
struct PathCase {
  const char* requestPath;
  const char* servedKey;
  int fallbackStep;
};

// Worked example: "/docs" has no exact key and there is no "/docs.html", so "/docs/index.html"
// answers it at step 2. A path that decodes to "..", a NUL or a broken escape matches no key and
// falls to the page at step 3.
TEST(AssetRequest, ResolvesPathsWithFallbacksToThePage) {
  const PathCase cases[] = {
      {"/", "/index.html", 0},
      {"", "/index.html", 0},
      {"/index.html", "/index.html", 0},
      {"/app.js", "/app.js", 0},
      {"app.js", "/app.js", 0},
      {"/i18n/cy.js", "/i18n/cy.js", 0},
      {"/vendor/fonts/NotoSans-Bold/0-255.pbf", "/vendor/fonts/NotoSans-Bold/0-255.pbf", 0},
      {"/app.js/", "/app.js", 0},  // one trailing slash is dropped
      {"/about", "/about.html", 1},
      {"/docs", "/docs/index.html", 2},
      {"/docs/", "/docs/index.html", 2},
      {"/My%20File.txt", "/My File.txt", 0},  // percent-decoded
      {"/%69ndex.html", "/index.html", 0},
      {"/i18n%2Fcy.js", "/i18n/cy.js", 0},      // %2F decodes to a separator inside the key
      {"/places/n/zz.json", "/index.html", 3},  // missing data file: the page
      {"/../index.html", "/index.html", 3},     // ".." never leaves the table
      {"/docs/../app.js", "/index.html", 3},
      {"/%2E%2E/%2E%2E/etc/passwd", "/index.html", 3},
      {"/..%2F..%2Fetc%2Fpasswd", "/index.html", 3},
      {"/app.js%00.png", "/index.html", 3},  // NUL
      {"/bad%zzescape", "/index.html", 3},   // malformed escape kept as text
      {"/app.js%", "/index.html", 3},
      {"//", "/index.html", 0},
  };
  // One table serves every case, and each failure message names the request path.
  TestTable files = pageFiles();
  for (const PathCase& c : cases) {
    corvane::ResolvedAsset r = corvane::resolveAsset(files.table(), c.requestPath);
    ASSERT_NE(r.entry, nullptr) << c.requestPath;
    EXPECT_EQ(std::string(r.entry->key, r.entry->keyLength), c.servedKey) << c.requestPath;
    EXPECT_EQ(r.fallbackStep, c.fallbackStep) << c.requestPath;
  }
}

// A one-mebibyte path matches nothing, so it still gets the page with status 200 and the policy
// attached.
TEST(AssetRequest, VeryLongPathGetsThePage) {
  TestTable files = pageFiles();
  std::string path = "/" + std::string(1 << 20, 'a');
  corvane::AssetResponse r = answerAssetRequest(files.table(), path);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.withPolicy);
  EXPECT_EQ(r.body, "<!DOCTYPE html><title>page</title>");
}

// Only HTML answers carry the policy. A missing data file is answered as the page, with the page's
// HTML type, and not as an error.
TEST(AssetRequest, AnswersWithDecompressedBodyTypeAndPolicyOnHtmlOnly) {
  TestTable files = pageFiles();
  auto page = answerAssetRequest(files.table(), "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_TRUE(page.withPolicy);

  auto script = answerAssetRequest(files.table(), "/app.js");
  EXPECT_EQ(script.body, "console.log('app')");
  EXPECT_EQ(script.contentType, "text/javascript; charset=utf-8");
  EXPECT_FALSE(script.withPolicy);

  auto glyphs = answerAssetRequest(files.table(), "/vendor/fonts/NotoSans-Bold/0-255.pbf");
  EXPECT_EQ(glyphs.body, std::string("\x00\x01\x02", 3));
  EXPECT_EQ(glyphs.contentType, "application/x-protobuf");

  auto missing = answerAssetRequest(files.table(), "/places/n/zz.json");
  EXPECT_EQ(missing.status, 200);
  EXPECT_EQ(missing.contentType, "text/html; charset=utf-8");
  EXPECT_TRUE(missing.withPolicy);

  EXPECT_EQ(answerAssetRequest(files.table(), "/empty.txt").body, "");
}

// The extension match ignores case, as ".JSON" shows. A name without an extension, or with a dot
// only in a folder name as in "/v.1/readme", gets application/octet-stream.
TEST(AssetRequest, ContentTypesFollowTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.css", "text/css; charset=utf-8"},
      {"/a.JSON", "application/json"},
      {"/a.png", "image/png"},
      {"/a.svg", "image/svg+xml"},
      {"/a.woff2", "font/woff2"},
      {"/LICENSE", "application/octet-stream"},
      {"/v.1/readme", "application/octet-stream"},
      {"/a.txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(corvane::contentTypeFor(key), type) << key;
}

// After the helper damages an entry, the answer is 500 and none of the stored text leaks into the
// body.
TEST(AssetRequest, DamagedEntryAnswersAnErrorNotGarbage) {
  TestTable files = pageFiles();
  files.damage("/app.js");
  auto r = answerAssetRequest(files.table(), "/app.js");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body.find("console"), std::string::npos);
}

// Without "/index.html" there is no page to fall back to, so an unknown path gets 404.
TEST(AssetRequest, TableWithoutPageAnswersNotFound) {
  TestTable files(std::map<std::string, std::string>{{"/app.js", "x"}});
  EXPECT_EQ(answerAssetRequest(files.table(), "/missing").status, 404);
}

}  // namespace
