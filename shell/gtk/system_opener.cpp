#include "gtk/system_opener.h"

#include <gio/gio.h>

#include "core/log.h"
#include "gtk/test_hooks.h"

namespace corvane {
namespace {
void launched(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    // The page stays as it is; the user can try the link again.
    logDebug(std::string("the system could not open the link: ") + (error ? error->message : "unknown error"));
    g_clear_error(&error);
  }
}
}  // namespace

Opener makeSystemOpener() {
  if (auto recording = test_hooks::recordingOpener()) return *recording;
  return [](const std::string& url) {
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, launched, nullptr);
  };
}

}  // namespace corvane
