/*
 * Answers requests on the page's own scheme. Page files are answered at once from the embedded
 * asset table; relief tiles and prints go to a worker, whose answer callback finds the request
 * again through a weak reference and finishes it only if WebKit still holds it. finish() is where
 * every response is built.
 */
#include "gtk/asset_scheme.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/asset_request.h"
#include "core/request_route.h"
#include "relief_host/worker_answer.h"

namespace corvane {
namespace {

void finish(WebKitURISchemeRequest* request, const CompiledConfig& config, AssetResponse answer,
            const std::vector<std::pair<std::string, std::string>>& extraHeaders = {}) {
  // The body moves to the heap and the GBytes owns it: the free function deletes the string when
  // the last reference to the bytes is released.
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
  // These headers replace all others, so the content type is repeated here
  // or fetch() would see none.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.contentType.c_str());
  if (answer.withPolicy) soup_message_headers_append(headers, "Content-Security-Policy", config.contentPolicy.c_str());
  // Headers with an empty value are left out.
  for (const auto& [name, value] : extraHeaders)
    if (!value.empty()) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops this function's own references once the response is handed to the request.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void requestGone(gpointer data, GObject*) {
  // Runs when WebKit lets go of the request: marks it dropped and frees the notice's copy of the
  // shared flag.
  auto* dropped = static_cast<std::shared_ptr<std::atomic<bool>>*>(data);
  (*dropped)->store(true);
  delete dropped;
}

// WebKit lets go of a request once the page drops it; a weak reference sees that, and the flag
// tells the worker, so a tile or print the page no longer wants is neither made nor answered.
struct PendingRequest {
  GWeakRef request;
  std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>>* notice;  // the window thread's copy, owned by the weak-reference notice

  // The notice holds its own heap copy of the shared pointer, so the flag outlives PendingRequest
  // for requestGone; either requestGone or the answer callback deletes it, never both.
  explicit PendingRequest(WebKitURISchemeRequest* r) : notice(new std::shared_ptr<std::atomic<bool>>(dropped)) {
    g_weak_ref_init(&request, r);
    g_object_weak_ref(G_OBJECT(r), requestGone, notice);
  }
  ~PendingRequest() { g_weak_ref_clear(&request); }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
};

// The raw query of the request's URI, without its fragment.
std::string rawQuery(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* mark = uri ? std::strchr(uri, '?') : nullptr;
  std::string query = mark ? std::string(mark + 1) : std::string();
  // A URI ending in "/print?a=1#top" gives "a=1"; without '?' the query is empty.
  if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  return query;
}

void handOver(WebKitURISchemeRequest* request, const CompiledConfig& config, RequestRoute route, const char* path) {
  auto pending = std::make_shared<PendingRequest>(request);
  // Only prints read the query; the last member lets the worker skip a request the page has
  // dropped.
  WorkerRequest work{route, path, route == RequestRoute::Print ? rawQuery(request) : std::string(),
                     [dropped = pending->dropped] { return dropped->load(); }};
  answerOnWorker(std::move(work), [pending, config = &config](WorkerAnswer& answer) {
    // g_weak_ref_get returns a strong reference, or null once the request is gone; the reference
    // is released at the end.
    auto* req = static_cast<WebKitURISchemeRequest*>(g_weak_ref_get(&pending->request));
    if (!req) return;  // dropped: its notice has run
    // Unregisters the notice before deleting it, so requestGone cannot later run on freed memory.
    g_object_weak_unref(G_OBJECT(req), requestGone, pending->notice);
    delete pending->notice;
    // Worker answers never carry the content policy header.
    finish(req, *config, {answer.status, answer.contentType, std::move(answer.body), false}, answer.headers);
    g_object_unref(req);
  });
}

void answerRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto* config = static_cast<const CompiledConfig*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is treated as the root.
  if (!path) path = "/";
  switch (const RequestRoute route = routeRequest(path)) {
    case RequestRoute::ReliefTile:
    case RequestRoute::Print:
      return handOver(request, *config, route, path);
    case RequestRoute::NotOnThisServer:
      return finish(request, *config, notOnThisServer());
    case RequestRoute::PageFile:
      return finish(request, *config, answerAssetRequest(config->assets, path));
  }
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, const CompiledConfig& config) {
  const char* scheme = config.product.scheme.c_str();
  // The config is passed by pointer and read on every request, so it must outlive the context.
  webkit_web_context_register_uri_scheme(context, scheme, answerRequest, const_cast<CompiledConfig*>(&config), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace corvane
