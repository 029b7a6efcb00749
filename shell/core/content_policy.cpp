/*
 * Builds the content-security policy string from fixed directives plus the given origins and
 * script hashes.
 */
#include "core/content_policy.h"

namespace corvane {
namespace {
std::string joined(std::string head, std::span<const std::string_view> tail) {
  for (std::string_view s : tail) {
    // Empty entries add nothing, so with no origins the directive stays "img-src 'self' data:
    // blob:".
    if (s.empty()) continue;
    head += ' ';
    head += s;
  }
  return head;
}
}  // namespace

std::string buildContentPolicy(std::span<const std::string_view> serviceOrigins,
                               std::span<const std::string_view> scriptDigests) {
  const std::string directives[] = {
      "default-src 'self'",
      joined("script-src 'self'", scriptDigests),
      "style-src 'self' 'unsafe-inline'",
      "font-src 'self' data:",
      joined("img-src 'self' data: blob:", serviceOrigins),
      joined("connect-src 'self' blob:", serviceOrigins),
      "worker-src 'self' blob:",
      "child-src 'self' blob:",
      "frame-src 'none'",
      "object-src 'none'",
      "form-action 'none'",
      "base-uri 'none'",
  };
  std::string policy;
  for (const std::string& d : directives) {
    // Directives are separated by "; ", with none before the first.
    if (!policy.empty()) policy += "; ";
    policy += d;
  }
  return policy;
}

}  // namespace corvane
