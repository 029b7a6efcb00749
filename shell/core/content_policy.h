// The content-security policy sent with the page.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace corvane {

// `serviceOrigins` are the distinct origins the page talks to (images and
// connections); `scriptDigests` are hash sources ('sha256-...') of the page's scripts.
std::string buildContentPolicy(std::span<const std::string_view> serviceOrigins,
                               std::span<const std::string_view> scriptDigests);

}  // namespace corvane
