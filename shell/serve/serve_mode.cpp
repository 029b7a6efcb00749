#include "serve/serve_mode.h"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "core/serve_address.h"
#include "core/served_page.h"
#include "corvane/product_config.h"
#include "core/service_paths.h"
#include "relief/tile_geometry.h"
#include "print/print_request.h"
#include "relief_host/print_host.h"
#include "relief_host/relief_host.h"

namespace corvane {
namespace {

struct Served {
  const ServedPage* page;
  int port = 0;  // known once listening
};

struct ReliefJob {
  std::string path;
  SoupServerMessage* msg;
  std::function<bool()> dropped;  // the browser closed the connection
  relief::ReliefAnswer answer;
};

// The server stays free while a relief tile is made on a worker thread; the
// message is paused and taken up again on the server's thread.
void answerRelief(SoupServerMessage* msg, const char* path) {
  soup_server_message_pause(msg);
  GTask* task = g_task_new(nullptr, nullptr,
                           [](GObject*, GAsyncResult* result, gpointer) {
                             auto* job = static_cast<ReliefJob*>(g_task_get_task_data(G_TASK(result)));
                             soup_server_message_set_status(job->msg, static_cast<guint>(job->answer.status), nullptr);
                             soup_message_headers_replace(soup_server_message_get_response_headers(job->msg),
                                                          "Cache-Control", job->answer.cacheControl.c_str());
                             if (job->answer.status != 204)
                               soup_server_message_set_response(job->msg, job->answer.contentType.c_str(),
                                                                SOUP_MEMORY_COPY, job->answer.body.data(),
                                                                job->answer.body.size());
                             soup_server_message_unpause(job->msg);
                           },
                           nullptr);
  g_task_set_task_data(task, new ReliefJob{path, SOUP_SERVER_MESSAGE(g_object_ref(msg)), peerClosed(soup_server_message_get_socket(msg)), {}}, [](gpointer p) {
    auto* job = static_cast<ReliefJob*>(p);
    g_object_unref(job->msg);
    delete job;
  });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<ReliefJob*>(data);
    job->answer = reliefService().answer(job->path, job->dropped);
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

struct PrintJob {
  std::string path, query;
  SoupServerMessage* msg = nullptr;
  std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
  gulong disconnectedId = 0;
  print::PrintAnswer answer;
};

// Like relief tiles; a page that closes the connection while its print waits is not drawn for.
void answerPrint(SoupServerMessage* msg, const char* path, const char* query) {
  soup_server_message_pause(msg);
  auto* job = new PrintJob;
  job->path = path;
  job->query = query ? query : "";
  job->msg = SOUP_SERVER_MESSAGE(g_object_ref(msg));
  job->disconnectedId = g_signal_connect_data(
      msg, "disconnected",
      G_CALLBACK(+[](SoupServerMessage*, gpointer flag) {
        (*static_cast<std::shared_ptr<std::atomic<bool>>*>(flag))->store(true);
      }),
      new std::shared_ptr<std::atomic<bool>>(job->gone),
      [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<std::atomic<bool>>*>(p); },
      static_cast<GConnectFlags>(0));
  GTask* task = g_task_new(nullptr, nullptr,
                           [](GObject*, GAsyncResult* result, gpointer) {
                             auto* job = static_cast<PrintJob*>(g_task_get_task_data(G_TASK(result)));
                             const auto& a = job->answer;
                             if (job->gone->load()) return;
                             soup_server_message_set_status(job->msg, static_cast<guint>(a.status), nullptr);
                             if (!a.printTitle.empty())
                               soup_message_headers_replace(soup_server_message_get_response_headers(job->msg),
                                                            "X-Print-Title", a.printTitle.c_str());
                             soup_server_message_set_response(job->msg, a.contentType.c_str(), SOUP_MEMORY_COPY,
                                                              a.body.data(), a.body.size());
                             soup_server_message_unpause(job->msg);
                           },
                           nullptr);
  g_task_set_task_data(task, job, [](gpointer p) {
    auto* job = static_cast<PrintJob*>(p);
    g_signal_handler_disconnect(job->msg, job->disconnectedId);
    g_object_unref(job->msg);
    delete job;
  });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<PrintJob*>(data);
    const auto gone = job->gone;
    job->answer = printService().answer(job->path, job->query, [gone] { return !gone->load(); });
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

void answer(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
  const auto* served = static_cast<const Served*>(data);
  const ServedPage* page = served->page;
  const char* host = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Host");
  if (!host || !isServedHost(host, served->port)) {
    soup_server_message_set_status(msg, SOUP_STATUS_MISDIRECTED_REQUEST, nullptr);
    return;
  }
  const char* method = soup_server_message_get_method(msg);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  if (g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0) {
    soup_message_headers_replace(headers, "Allow", "GET, HEAD");
    soup_server_message_set_status(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  // The raw, still percent-encoded path: decoding is part of the request algorithm.
  GUri* uri = soup_server_message_get_uri(msg);
  const char* rawPath = uri ? g_uri_get_path(uri) : path;
  if (rawPath && relief::isReliefPath(rawPath)) return answerRelief(msg, rawPath);
  if (rawPath && print::isPrintPath(rawPath)) return answerPrint(msg, rawPath, uri ? g_uri_get_query(uri) : nullptr);
  if (rawPath && isServicePath(rawPath)) {
    soup_server_message_set_status(msg, SOUP_STATUS_NOT_FOUND, nullptr);
    soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_STATIC, "Not on this server.\n", 20);
    return;
  }
  AssetResponse response = page->answer(rawPath ? rawPath : "/");
  if (response.withPolicy) soup_message_headers_replace(headers, "Content-Security-Policy", page->contentPolicy().c_str());
  soup_server_message_set_status(msg, static_cast<guint>(response.status), nullptr);
  soup_server_message_set_response(msg, response.contentType.c_str(), SOUP_MEMORY_COPY, response.body.data(),
                                   response.body.size());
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
  if (uris) port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  served.port = port;

  std::printf("Serving on http://%s:%d/\n", urlHost(address.host).c_str(), port);
  std::fflush(stdout);
  std::fputs("Press Ctrl+C to stop.\n", stderr);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  soup_server_disconnect(server);
  g_object_unref(server);
  return 0;
}

}  // namespace corvane
