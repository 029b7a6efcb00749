/*
 * Serves the map page over HTTP with libsoup until SIGINT or SIGTERM arrives. runServeMode binds
 * the address, learns the real port, and routes every request through answer. answer checks the
 * Host header against that port and allows only GET and HEAD. It then sends page files straight
 * from ServedPage, while relief tiles and prints are paused and handed to a worker through
 * handOver. The Served record is shared by the handler and runServeMode, which fills in the port
 * after listening.
 */
#include "serve/serve_mode.h"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "core/request_route.h"
#include "core/serve_address.h"
#include "core/served_page.h"
#include "corvane/product_config.h"
#include "relief_host/relief_host.h"
#include "relief_host/worker_answer.h"

namespace corvane {
namespace {

// Lives on runServeMode's stack for the whole main loop; answer reads it on each request.
struct Served {
  const ServedPage* page;
  int port = 0;  // known once listening
};

// The server stays free while a tile or print is made on a worker thread: the message is paused
// and taken up again on the server's thread. A browser that no longer wants it closes the
// connection; nothing is made or answered for it then.
void handOver(SoupServerMessage* msg, RequestRoute route, const char* path, const char* query) {
  soup_server_message_pause(msg);
  // gone is read and written by the disconnected handler, the worker's dropped check and the
  // delivery, across threads, so it is an atomic flag.
  auto gone = std::make_shared<std::atomic<bool>>(false);
  const gulong disconnectedId = g_signal_connect_data(
      msg, "disconnected", G_CALLBACK(+[](SoupServerMessage*, gpointer flag) {
        (*static_cast<std::shared_ptr<std::atomic<bool>>*>(flag))->store(true);
      }),
      new std::shared_ptr<std::atomic<bool>>(gone),
      [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<std::atomic<bool>>*>(p); },
      static_cast<GConnectFlags>(0));
  // The worker treats the request as dropped when either the disconnected signal or the socket
  // check reports it.
  std::function<bool()> closed = peerClosed(soup_server_message_get_socket(msg));
  WorkerRequest work{route, path, query ? query : "", [gone, closed] { return gone->load() || (closed && closed()); }};
  // A reference keeps the message alive until delivery, even if the connection goes away first.
  std::shared_ptr<SoupServerMessage> kept(SOUP_SERVER_MESSAGE(g_object_ref(msg)), g_object_unref);
  answerOnWorker(std::move(work), [kept, gone, disconnectedId](WorkerAnswer& answer) {
    SoupServerMessage* msg = kept.get();
    // The handler is disconnected first so its flag copy stops being written. A dropped request is
    // left paused and unanswered.
    g_signal_handler_disconnect(msg, disconnectedId);
    if (gone->load()) return;
    soup_server_message_set_status(msg, static_cast<guint>(answer.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    for (const auto& [name, value] : answer.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
    // For 204, only the status and headers are set; no body is attached.
    if (answer.status != 204)
      soup_server_message_set_response(msg, answer.contentType.c_str(), SOUP_MEMORY_COPY, answer.body.data(),
                                       answer.body.size());
    soup_server_message_unpause(msg);
  });
}

void answerWith(SoupServerMessage* msg, const AssetResponse& response) {
  soup_server_message_set_status(msg, static_cast<guint>(response.status), nullptr);
  soup_server_message_set_response(msg, response.contentType.c_str(), SOUP_MEMORY_COPY, response.body.data(),
                                   response.body.size());
}

void answer(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
  const auto* served = static_cast<const Served*>(data);
  const ServedPage* page = served->page;
  const char* host = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Host");
  // A request with no Host header, or one isServedHost rejects, gets 421 Misdirected Request
  // before any other check.
  if (!host || !isServedHost(host, served->port)) {
    soup_server_message_set_status(msg, SOUP_STATUS_MISDIRECTED_REQUEST, nullptr);
    return;
  }
  const char* method = soup_server_message_get_method(msg);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  if (g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0) {
    // The method check comes before routing, so other methods get 405 with an Allow header on
    // every path.
    soup_message_headers_replace(headers, "Allow", "GET, HEAD");
    soup_server_message_set_status(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  // The raw, still percent-encoded path: decoding is part of the request algorithm.
  GUri* uri = soup_server_message_get_uri(msg);
  const char* rawPath = uri ? g_uri_get_path(uri) : path;
  // Without a URI, the handler's path argument is used, and a null path falls back to "/".
  if (!rawPath) rawPath = "/";
  switch (const RequestRoute route = routeRequest(rawPath)) {
    case RequestRoute::ReliefTile:
    case RequestRoute::Print:
      return handOver(msg, route, rawPath, uri ? g_uri_get_query(uri) : nullptr);
    case RequestRoute::NotOnThisServer:
      return answerWith(msg, notOnThisServer());
    case RequestRoute::PageFile: {
      const AssetResponse response = page->answer(rawPath);
      // Only responses flagged withPolicy carry the page's Content-Security-Policy header.
      if (response.withPolicy)
        soup_message_headers_replace(headers, "Content-Security-Policy", page->contentPolicy().c_str());
      return answerWith(msg, response);
    }
  }
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

std::string urlHost(const std::string& host) { return host == "::1" ? "[::1]" : host; }

}  // namespace

int runServeMode(const CompiledConfig& config, const ServeAddress& address) {
  namespace pc = product;
  const ServedPage page(config.assets, pc::kServiceOrigins,
                        ConfigScripts{pc::kPageConfigScript, pc::kBrowserConfigScript, pc::kBrowserConfigDigest});
  std::string serverHeader = "CorvaneMaps/" + config.product.version;
  SoupServer* server = soup_server_new("server-header", serverHeader.c_str(), nullptr);
  Served served{&page};
  soup_server_add_handler(server, nullptr, answer, &served, nullptr);

  const std::string bindHost = address.host == "localhost" ? "127.0.0.1" : address.host;
  GSocketAddress* socketAddress =
      g_inet_socket_address_new_from_string(bindHost.c_str(), static_cast<guint>(address.port));
  GError* error = nullptr;
  if (!socketAddress || !soup_server_listen(server, socketAddress, static_cast<SoupServerListenOptions>(0), &error)) {
    std::fprintf(stderr, "corvane-maps: cannot listen on %s:%d: %s\n", address.host.c_str(), address.port,
                 error ? error->message : "bad address");
    if (error) g_error_free(error);
    if (socketAddress) g_object_unref(socketAddress);
    g_object_unref(server);
    return 1;
  }
  g_object_unref(socketAddress);

  int port = address.port;
  GSList* uris = soup_server_get_uris(server);
  // With port 0 the system picks the port. The first listening URI gives the real one, which the
  // Host check and the printed address then use.
  if (uris) port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  served.port = port;

  std::printf("Serving on http://%s:%d/\n", urlHost(address.host).c_str(), port);
  // stdout is flushed so a program reading the pipe sees the address line at once.
  std::fflush(stdout);
  std::fputs("Press Ctrl+C to stop.\n", stderr);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Either signal ends the loop, after which the server is disconnected and freed and the function
  // returns 0.
  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  soup_server_disconnect(server);
  g_object_unref(server);
  return 0;
}

}  // namespace corvane
