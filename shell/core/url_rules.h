// Which addresses the window may show, and which are handed to the system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct UrlParts {
  std::string scheme;  // lower case, without ":"
  std::string host;    // lower case, without port or brackets; empty without an authority
};

// Scheme and host of an absolute URL; nullopt when there is no valid scheme.
std::optional<UrlParts> splitUrl(std::string_view url);

// Internal: the page's own scheme, blob:, about:, or http(s) on the page's host.
bool isInternalUrl(std::string_view url, std::string_view appScheme, std::string_view appHost);

// Only secure web links and mail links go to the system's default handler.
bool qualifiesForHandOff(std::string_view url);

}  // namespace corvane
