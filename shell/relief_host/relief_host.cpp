/*
 * Runs the relief engine inside the shell. It provides a libsoup fetcher limited to configured
 * origins, a check for clients that have closed their connection, and the process-wide engine
 * built on first use. reliefService reads the deadline stored by setReliefTileDeadline only when
 * it builds the engine, so a later call has no effect. Each fetching thread uses its own session.
 */
#include "relief_host/relief_host.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "corvane/product_config.h"

namespace corvane {
namespace {

constexpr gsize kLargestAnswer = 64u << 20;

bool allowed(const std::string& url, const std::vector<std::string>& origins) {
  for (const std::string& origin : origins)
    if (!origin.empty() && url.size() > origin.size() && url.compare(0, origin.size(), origin) == 0 &&
        url[origin.size()] == '/')
      return true;
  return false;
}

// One session per worker thread: a session belongs to the thread that uses it.
SoupSession* threadSession() {
  // thread_local gives each thread its own session, released with g_object_unref when that thread
  // exits. Requests time out after 30 s, and idle connections close after 60 s.
  thread_local std::unique_ptr<SoupSession, decltype(&g_object_unref)> session(
      soup_session_new_with_options("timeout", 30, "idle-timeout", 60, "user-agent",
                                    (std::string(product::kName) + "/" + std::string(product::kVersion)).c_str(),
                                    nullptr),
      g_object_unref);
  return session.get();
}

}  // namespace

relief::Fetcher soupFetcher(std::vector<std::string> allowedOrigins) {
  return [origins = std::move(allowedOrigins)](const std::string& url) {
    relief::FetchResult result;
    if (!allowed(url, origins)) {
      result.error = "not a configured origin";
      return result;
    }
    SoupMessage* message = soup_message_new("GET", url.c_str());
    // soup_message_new returns null for a string it cannot parse as a URI.
    if (!message) {
      result.error = "bad address";
      return result;
    }
    GError* error = nullptr;
    GBytes* body = soup_session_send_and_read(threadSession(), message, nullptr, &error);
    if (body) {
      result.status = static_cast<int>(soup_message_get_status(message));
      const char* type = soup_message_headers_get_content_type(soup_message_get_response_headers(message), nullptr);
      if (type) result.contentType = type;
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
      // A body over 64 MiB is not copied; the result gets status 0 and an error instead.
      if (size <= kLargestAnswer) result.body.assign(data ? data : "", size);
      else result.status = 0, result.error = "answer too large";
      g_bytes_unref(body);
    } else {
      result.error = error ? error->message : "fetch failed";
    }
    if (error) g_error_free(error);
    g_object_unref(message);
    return result;
  };
}

std::function<bool()> peerClosed(GSocket* socket) {
  // With no socket there is nothing to watch, so an empty function is returned. Callers must test
  // it before calling it.
  if (!socket) return nullptr;
  std::shared_ptr<GSocket> kept(G_SOCKET(g_object_ref(socket)), g_object_unref);
  return [kept] {
    pollfd watch{g_socket_get_fd(kept.get()), POLLIN | POLLRDHUP, 0};
    // A timeout of 0 never blocks. No event means the peer has not closed.
    if (poll(&watch, 1, 0) <= 0) return false;
    if (watch.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) return true;
    char next;  // readable with nothing to read: the peer has closed
    // MSG_PEEK leaves any pending request bytes in place for the server to read.
    return recv(watch.fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  };
}

namespace {
std::optional<std::chrono::milliseconds> tileDeadlineSetting;
}  // namespace

void setReliefTileDeadline(std::chrono::milliseconds deadline) { tileDeadlineSetting = deadline; }

relief::ReliefService& reliefService() {
  static std::unique_ptr<relief::ReliefService> service = [] {
    relief::ReliefSettings settings;
    settings.terrainOrigin = std::string(product::kTerrainOrigin);
    settings.eaOrigin = std::string(product::kEaOrigin);
    settings.fetch = soupFetcher({settings.terrainOrigin, settings.eaOrigin});
    settings.cacheFolder = std::filesystem::path(g_get_user_data_dir()) / std::string(product::kAppId) / "relief-cache";
    if (tileDeadlineSetting) settings.tileDeadline = *tileDeadlineSetting;
    return relief::makeReliefService(settings);
  }();
  return *service;
}

}  // namespace corvane
