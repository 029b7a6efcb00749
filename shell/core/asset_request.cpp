/*
 * Turns a request path into the answer for a file of the embedded page. requestKey normalises and
 * percent-decodes the path into a table key, resolveAsset walks the fallback chain down to
 * "/index.html", and answerAssetRequest decompresses the chosen entry and types it. Both the
 * content type and the policy flag come from the entry's own extension through lowerExtension, so
 * a fallback to the page is served as HTML with the policy.
 */
#include "core/asset_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/log.h"

namespace corvane {
namespace {

// Value of one hex digit in either case, or -1, which percentDecode takes as a malformed escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The extension is the text after the last dot, lower-cased; it is empty when there is no dot or
// the last dot sits in a directory name, so "/v1.2/readme" has none while "/app.JS" gives "js".
std::string lowerExtension(std::string_view key) {
  std::size_t slash = key.rfind('/');
  std::size_t dot = key.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(key.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters: "%4" at the very end, or "%zz", falls through and is
    // copied as it is, while "%41" becomes "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string requestKey(std::string_view requestPath) {
  std::string_view path = requestPath;
  // One trailing slash is dropped before decoding, so "/about/" resolves like "/about", and "/"
  // becomes empty and then "/index.html".
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percentDecode(path);
  if (decoded.empty()) decoded = "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";  // "//" and "/%2F" name the page as well
  return "/" + decoded;
}

ResolvedAsset resolveAsset(const AssetTable& table, std::string_view requestPath) {
  const std::string key = requestKey(requestPath);
  if (const AssetEntry* e = table.find(key)) return {e, 0};
  // For "/about" the order is "/about", "/about.html", "/about/index.html", then "/index.html";
  // fallbackStep records which one answered.
  if (const AssetEntry* e = table.find(key + ".html")) {
    logDebug("asset " + key + ": served " + key + ".html");
    return {e, 1};
  }
  if (const AssetEntry* e = table.find(key + "/index.html")) {
    logDebug("asset " + key + ": served " + key + "/index.html");
    return {e, 2};
  }
  logDebug("asset " + key + ": not in the table, served the page");
  return {table.find("/index.html"), 3};
}

std::string contentTypeFor(std::string_view key) {
  static const std::array<std::pair<std::string_view, std::string_view>, 28> types{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"cjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"geojson", "application/geo+json"},
      {"txt", "text/plain; charset=utf-8"},
      {"csv", "text/csv; charset=utf-8"},
      {"xml", "application/xml"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"pbf", "application/x-protobuf"},
      {"mvt", "application/vnd.mapbox-vector-tile"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"pdf", "application/pdf"},
      {"map", "application/json"},
      {"bin", "application/octet-stream"},
  }};
  // Linear search; an extension not in the table, or none at all, answers
  // application/octet-stream.
  const std::string ext = lowerExtension(key);
  for (const auto& [e, type] : types)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

bool isHtml(std::string_view key) {
  const std::string ext = lowerExtension(key);
  return ext == "html" || ext == "htm";
}

AssetResponse answerAssetRequest(const AssetTable& table, std::string_view requestPath) {
  AssetResponse response;
  ResolvedAsset resolved = resolveAsset(table, requestPath);
  if (!resolved.entry) {
    response.status = 404;
    response.contentType = "text/plain; charset=utf-8";
    response.body = "This build carries no page.\n";
    return response;
  }
  // Type and policy use the resolved entry's key, not the request, so "/about" answered by the
  // page fallback is typed text/html.
  std::string_view key(resolved.entry->key, resolved.entry->keyLength);
  std::optional<std::string> body = decompress(*resolved.entry);
  if (!body) {
    logWarning("asset " + std::string(key) + ": stored bytes are damaged");
    response.status = 500;
    response.contentType = "text/plain; charset=utf-8";
    response.body = "Damaged page file.\n";
    return response;
  }
  response.contentType = contentTypeFor(key);
  response.withPolicy = isHtml(key);
  response.body = std::move(*body);
  return response;
}

}  // namespace corvane
