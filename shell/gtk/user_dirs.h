// Where the desktop shell keeps things, following the XDG base and user directories.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

// The user's Downloads folder, or nullopt when none is configured.
std::optional<std::filesystem::path> lookUpDownloadsFolder();

// <config dir>/<appId>/.window-state.json
std::filesystem::path windowStateFile(const std::string& appId);

// <data dir>/<appId>: the web view's profile (storage, databases, caches).
std::filesystem::path profileFolder(const std::string& appId);

}  // namespace corvane
