// Text given on the command line (a grid reference, a place, a corvanemaps:
// link) reaches the page as the "q" value of its address, which the search
// box takes as incoming text. The text is percent-encoded, never spliced into
// script or markup.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// More than the search box reads (it keeps 2,000 characters), less than
// an address can carry.
inline constexpr std::size_t kMaxIncomingTextBytes = 8192;

// "corvane://app.corvane/index.html" + "SU 123 456" -> ".../index.html?q=SU%20123%20456".
// Text made only of white space leaves the address as it is; longer text is
// cut at a character boundary.
std::string pageUrlWithIncomingText(const std::string& pageUrl, std::string_view text);

}  // namespace corvane
