// Safe, unique names for what the page saves into the Downloads folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// Longest name handed to the uniqueness step: 255 bytes (NAME_MAX) less
// room for the " (999)" of the last attempt.
inline constexpr std::size_t kMaxDownloadNameBytes = 255 - 6;

// A proposed file name made safe for every desktop file system: no
// separators, control or reserved characters, no trailing dots or spaces, no
// device names ("con.txt" -> "_con.txt"); empty results become "Corvane download";
// names longer than kMaxDownloadNameBytes are cut, keeping the extension.
std::string sanitizeDownloadName(std::string_view proposedName);

// "report.pdf" -> {"report", ".pdf"}; a leading-dot-only name has no extension.
std::pair<std::string, std::string> splitExtension(const std::string& name);

// Attempt 0 is the name; attempt i is "stem (i).ext".
std::string candidateName(const std::string& stem, const std::string& extension, int attempt);

// Hands out destinations in the Downloads folder. A name handed out once is
// never handed out again while the program runs, even before the file exists.
class DownloadNamer {
 public:
  static constexpr int kAttempts = 1000;

  explicit DownloadNamer(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}

  // The full destination, or nullopt to cancel the download (no folder, or
  // all 1,000 candidates taken).
  std::optional<std::filesystem::path> choose(std::string_view proposedName);

  const std::optional<std::filesystem::path>& folder() const { return folder_; }

 private:
  const std::optional<std::filesystem::path> folder_;
  std::mutex mutex_;
  std::set<std::filesystem::path> reserved_;
};

}  // namespace corvane
