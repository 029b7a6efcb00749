/*
 * Builds the shell's paths from GLib's XDG lookups. The window-state file goes under the config
 * directory and the profile under the data directory, each in an appId subfolder.
 */
#include "gtk/user_dirs.h"

#include <glib.h>

#include "core/window_state.h"

namespace corvane {

std::optional<std::filesystem::path> lookUpDownloadsFolder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Returns nullopt for an unset or empty Downloads directory.
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

std::filesystem::path windowStateFile(const std::string& appId) {
  return std::filesystem::path(g_get_user_config_dir()) / appId / kWindowStateFileName;
}

std::filesystem::path profileFolder(const std::string& appId) {
  return std::filesystem::path(g_get_user_data_dir()) / appId;
}

}  // namespace corvane
