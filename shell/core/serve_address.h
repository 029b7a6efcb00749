// The [HOST:]PORT argument of --serve. Only loopback addresses are accepted:
// the page is served to this machine's browsers, never to the network.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct ServeAddress {
  std::string host;  // "127.0.0.1", "::1" or "localhost"
  int port = 0;      // 0 lets the system pick a free port
};

// On failure returns nullopt and puts a message for the user in `error`.
std::optional<ServeAddress> parseServeAddress(std::string_view text, std::string& error);

// Whether a request's Host header names this machine's loopback on the port
// being served. Anything else (a foreign name that resolves to 127.0.0.1, as
// in DNS rebinding) is refused, so no other web site can read the page.
bool isServedHost(std::string_view hostHeader, int port);

}  // namespace corvane
