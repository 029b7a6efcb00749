/*
 * Turns a name proposed by the page into a name usable on desktop file systems, then into a unique
 * destination. sanitizeDownloadName decodes UTF-8, strips forbidden characters, guards device
 * names and shortens by whole characters. DownloadNamer::choose then tries "stem.ext", "stem
 * (1).ext" and so on, skipping names already on disk or handed out. The reserved set is shared
 * under a mutex and only grows.
 */
#include "core/download_names.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "core/log.h"

namespace corvane {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8; bytes that do not form a valid character become U+FFFD.
std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Sequence length comes from the lead byte: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4;
    // a stray continuation byte or 0xF8 and above gives 0, which is invalid.
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc >> 6) != 0x2) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values past U+10FFFF: "\xC3\xA9" decodes to U+00E9,
    // but "\xC0\xAF" gives 0x2F, below the two-byte minimum 0x80.
    if (valid && (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (!valid) {
      out += kReplacement;
      // Only one byte is skipped, so each byte of a broken sequence yields its own replacement and
      // the next byte is retried as a lead.
      ++i;
      continue;
    }
    out += cp;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

bool isRemoved(char32_t c) {
  // Covers C0 controls, DEL and the C1 range, plus path separators and the punctuation Windows
  // refuses in names.
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  return std::u32string_view(U"/\\:\"*<>?|").find(c) != std::u32string_view::npos;
}

bool isWhiteSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Names Windows keeps for devices, whatever the extension.
bool isReservedDeviceName(std::u32string_view base) {
  static const std::array<std::u32string_view, 30> kReserved{
      U"CON",  U"PRN",  U"AUX",  U"NUL",  U"COM1", U"COM2", U"COM3", U"COM4", U"COM5",   U"COM6",
      U"COM7", U"COM8", U"COM9", U"LPT1", U"LPT2", U"LPT3", U"LPT4", U"LPT5", U"LPT6",   U"LPT7",
      U"LPT8", U"LPT9", U"COM¹", U"COM²", U"COM³", U"LPT¹", U"LPT²", U"LPT³", U"CONIN$", U"CONOUT$"};
  // Only ASCII letters are raised, so "con" and "Con" match, and "com¹" matches "COM¹".
  std::u32string upper(base);
  for (char32_t& c : upper)
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  return std::find(kReserved.begin(), kReserved.end(), upper) != kReserved.end();
}

std::size_t utf8Length(std::u32string_view text) {
  std::size_t bytes = 0;
  for (char32_t cp : text) bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  return bytes;
}

// File systems keep at most 255 bytes a name; the name is cut, keeping its
// extension and whole characters, so that " (999)" still fits after it.
void shortenToFit(std::u32string& name) {
  if (utf8Length(name) <= kMaxDownloadNameBytes) return;
  std::size_t dot = name.rfind(U'.');
  std::u32string extension = dot == std::u32string::npos || dot == 0 ? U"" : name.substr(dot);
  if (utf8Length(extension) >= kMaxDownloadNameBytes / 2) extension.clear();  // an "extension" that long is text
  std::u32string stem = name.substr(0, name.size() - extension.size());
  const std::size_t room = kMaxDownloadNameBytes - utf8Length(extension);
  std::size_t bytes = utf8Length(stem);
  // Whole characters are dropped from the stem's end. A 300-byte name ending ".pdf" keeps its
  // 4-byte extension and a 245-byte stem, 249 bytes in all, which leaves 6 for " (999)".
  while (bytes > room) {
    bytes -= utf8Length(std::u32string_view(&stem.back(), 1));
    stem.pop_back();
  }
  while (!stem.empty() && (isWhiteSpace(stem.back()) || (extension.empty() && stem.back() == U'.'))) stem.pop_back();
  name = (stem.empty() ? U"Corvane download" : stem) + extension;
}

bool existsInFolder(const std::filesystem::path& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as taken.
  std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  // Metadata that cannot be read counts as nothing there.
  return !ec && std::filesystem::exists(status);
}

}  // namespace

std::string sanitizeDownloadName(std::string_view proposedName) {
  std::u32string name;
  for (char32_t c : decodeUtf8(proposedName))
    if (!isRemoved(c)) name += c;
  while (!name.empty() && (name.back() == U'.' || name.back() == U' ')) name.pop_back();
  if (name.find_first_not_of(U'.') == std::u32string::npos) return "Corvane download";

  // The base is the text before the first dot with trailing white space trimmed, so "aux.tar.gz"
  // and "con .txt" both gain a leading underscore.
  std::u32string base = name.substr(0, name.find(U'.'));
  while (!base.empty() && isWhiteSpace(base.back())) base.pop_back();
  if (isReservedDeviceName(base)) name.insert(name.begin(), U'_');
  shortenToFit(name);
  return encodeUtf8(name);
}

std::pair<std::string, std::string> splitExtension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  // ".bashrc", whose only dot comes first, stays whole as the stem; "a.tar.gz" splits into "a.tar"
  // and ".gz".
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

std::string candidateName(const std::string& stem, const std::string& extension, int attempt) {
  if (attempt == 0) return stem + extension;
  return stem + " (" + std::to_string(attempt) + ")" + extension;
}

std::optional<std::filesystem::path> DownloadNamer::choose(std::string_view proposedName) {
  if (!folder_) return std::nullopt;
  std::error_code ec;
  // The folder is made on demand, outside the lock; if it cannot be made, the download is
  // cancelled.
  if (!std::filesystem::is_directory(*folder_, ec) && !std::filesystem::create_directories(*folder_, ec)) {
    logWarning("cannot create the Downloads folder " + folder_->string() + ": " + ec.message());
    return std::nullopt;
  }
  const std::string name = sanitizeDownloadName(proposedName);
  const auto [stem, extension] = splitExtension(name);

  // The lock covers both the check and the insert, so two downloads running at once never get the
  // same candidate.
  std::lock_guard<std::mutex> lock(mutex_);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::filesystem::path candidate = *folder_ / candidateName(stem, extension, attempt);
    if (reserved_.count(candidate) || existsInFolder(candidate)) continue;
    reserved_.insert(candidate);
    return candidate;
  }
  logWarning("download cancelled: every name for \"" + name + "\" is taken");
  return std::nullopt;
}

}  // namespace corvane
