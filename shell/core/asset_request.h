// How a request for a page file is answered, the same for the window's own
// scheme and for --serve: a file of the table, or the page itself.
#pragma once

#include <string>
#include <string_view>

#include "core/asset_table.h"

namespace corvane {

struct ResolvedAsset {
  const AssetEntry* entry = nullptr;  // null only when the table has no index.html
  int fallbackStep = 0;               // 0 exact, 1 ".html", 2 "/index.html", 3 the page
};

// Percent-decodes text; malformed escapes are kept as they are.
std::string percentDecode(std::string_view text);

// The table key for a request path ("/", "/a/b.js", "/about") before fallbacks.
std::string requestKey(std::string_view requestPath);

// Exact entry, then ".html", then "/index.html", then index.html itself: a
// missing file yields the page, never "not found".
ResolvedAsset resolveAsset(const AssetTable& table, std::string_view requestPath);

// Content type by file extension, with a charset for text.
std::string contentTypeFor(std::string_view key);
bool isHtml(std::string_view key);

struct AssetResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  bool withPolicy = false;  // the HTML page carries the content-security policy
};

// The full answer for a request path. A damaged table entry answers 500.
AssetResponse answerAssetRequest(const AssetTable& table, std::string_view requestPath);

}  // namespace corvane
