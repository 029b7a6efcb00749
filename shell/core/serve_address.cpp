/*
 * Parses the --serve argument and checks Host headers, accepting only loopback names in both.
 */
#include "core/serve_address.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace corvane {

std::optional<ServeAddress> parseServeAddress(std::string_view text, std::string& error) {
  std::string_view host = "127.0.0.1", port = text;
  if (std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  }
  // The length check runs first, so stoi never sees more than five digits; "65536" still fails the
  // range test.
  if (port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) ||
      std::stoi(std::string(port)) > 65535) {
    error = "\"" + std::string(text) + "\" is not [HOST:]PORT with a port from 0 to 65535";
    return std::nullopt;
  }
  std::string lowered(host);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lowered != "127.0.0.1" && lowered != "::1" && lowered != "localhost") {
    error = "refusing to serve on \"" + std::string(host) +
            "\": only this machine's loopback addresses (127.0.0.1, ::1, localhost) are allowed";
    return std::nullopt;
  }
  // The host is stored lower-cased, so "LOCALHOST:80" yields "localhost".
  return ServeAddress{lowered, std::stoi(std::string(port))};
}

bool isServedHost(std::string_view hostHeader, int port) {
  std::string_view name = hostHeader, portText;
  if (std::size_t colon = hostHeader.rfind(':');
      colon != std::string_view::npos && hostHeader.find(']', colon) == std::string_view::npos) {
    name = hostHeader.substr(0, colon);
    portText = hostHeader.substr(colon + 1);
  }
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lowered != "127.0.0.1" && lowered != "localhost" && lowered != "[::1]") return false;
  // No port in the header means the scheme's default.
  if (portText.empty()) return hostHeader.size() == name.size() && port == 80;
  return portText == std::to_string(port);
}

}  // namespace corvane
