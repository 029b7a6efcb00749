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

}  // namespace corvane
