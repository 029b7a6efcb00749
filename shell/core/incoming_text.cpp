/*
 * Appends command-line text to the page address as a percent-encoded "q" value, cut to a byte
 * limit.
 */
#include "core/incoming_text.h"

namespace corvane {
namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string pageUrlWithIncomingText(const std::string& pageUrl, std::string_view text) {
  if (text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) return pageUrl;
  if (text.size() > kMaxIncomingTextBytes) {
    std::size_t end = kMaxIncomingTextBytes;
    while (end > 0 && isContinuationByte(static_cast<unsigned char>(text[end]))) --end;
    text = text.substr(0, end);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = pageUrl + "?q=";
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

}  // namespace corvane
