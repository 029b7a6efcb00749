/*
 * Connects each download the session starts to the shell policy, which picks the destination or
 * cancels it; failures other than cancellation are logged.
 */
#include "gtk/download_handler.h"

#include <string>

#include "core/log.h"

namespace corvane {
namespace {

gboolean decideDestination(WebKitDownload* download, const char* suggestedName, gpointer data) {
  auto* policy = static_cast<ShellPolicy*>(data);
  // A missing suggested name is passed as an empty one.
  auto destination = policy->chooseDownload(suggestedName ? suggestedName : "");
  if (!destination) {
    webkit_download_cancel(download);
    // TRUE tells WebKit the destination was decided here, also after cancelling.
    return TRUE;
  }
  // With overwrite off, an existing file at the destination makes the download fail rather than be
  // replaced.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, destination->c_str());
  return TRUE;
}

void failed(WebKitDownload* download, GError* error, gpointer) {
  // Cancellations, including the one in decideDestination, are not worth a warning.
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  const char* destination = webkit_download_get_destination(download);
  logWarning(std::string("download to ") + (destination ? destination : "(no destination)") +
             " failed: " + (error ? error->message : "unknown error"));
}

void started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(decideDestination), data);
  g_signal_connect(download, "failed", G_CALLBACK(failed), nullptr);
  // "finished" needs nothing: the file is in place.
}

}  // namespace

void attachDownloadHandler(WebKitNetworkSession* session, ShellPolicy* policy) {
  g_signal_connect(session, "download-started", G_CALLBACK(started), policy);
}

}  // namespace corvane
