/*
 * Parses just enough of an absolute URL, its lower-cased scheme and host, to decide whether an
 * address belongs to the page or may go to the system; both deciding functions return false for
 * anything splitUrl rejects.
 */
#include "core/url_rules.h"

#include <algorithm>
#include <cctype>

namespace corvane {
namespace {
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}
}  // namespace

std::optional<UrlParts> splitUrl(std::string_view url) {
  std::size_t colon = url.find(':');
  // The scheme must be non-empty and start with a letter, so "/path" or ":x" give nullopt.
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  UrlParts parts{lower(url.substr(0, colon)), {}};
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return parts;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host;
  // A bracketed IPv6 host loses its brackets and port: "[::1]:80" gives "::1".
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    host = close == std::string_view::npos ? authority.substr(1) : authority.substr(1, close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  parts.host = lower(host);
  return parts;
}

bool isInternalUrl(std::string_view url, std::string_view appScheme, std::string_view appHost) {
  std::optional<UrlParts> parts = splitUrl(url);
  if (!parts) return false;
  if (parts->scheme == lower(appScheme) || parts->scheme == "blob" || parts->scheme == "about") return true;
  return (parts->scheme == "http" || parts->scheme == "https") && parts->host == lower(appHost);
}

bool qualifiesForHandOff(std::string_view url) {
  std::optional<UrlParts> parts = splitUrl(url);
  return parts && (parts->scheme == "https" || parts->scheme == "mailto");
}

}  // namespace corvane
