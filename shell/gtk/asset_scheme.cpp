#include "gtk/asset_scheme.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/asset_request.h"
#include "core/service_paths.h"
#include "relief/tile_geometry.h"
#include "print/print_request.h"
#include "relief_host/print_host.h"
#include "relief_host/relief_host.h"

namespace corvane {
namespace {

void finish(WebKitURISchemeRequest* request, const CompiledConfig& config, AssetResponse answer,
            const std::vector<std::pair<std::string, std::string>>& extraHeaders = {}) {
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.contentType.c_str());
  // These headers replace all others, so the content type is repeated here
  // or fetch() would see none.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.contentType.c_str());
  if (answer.withPolicy) soup_message_headers_append(headers, "Content-Security-Policy", config.contentPolicy.c_str());
  for (const auto& [name, value] : extraHeaders)
    if (!value.empty()) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

struct ReliefJob {
  std::string path;
  const CompiledConfig* config;
  GWeakRef request;  // WebKit lets go of a request once the page drops it
  std::shared_ptr<std::atomic<bool>> dropped;
  std::shared_ptr<std::atomic<bool>>* notice;  // the window thread's copy, owned by the weak-reference notice
  relief::ReliefAnswer answer;
};

void requestGone(gpointer data, GObject*) {
  auto* dropped = static_cast<std::shared_ptr<std::atomic<bool>>*>(data);
  (*dropped)->store(true);
  delete dropped;
}

// Relief tiles take fetching and computing: they are made on a worker thread
// and handed back to the window's thread, which never waits for them. A tile
// the page has dropped meanwhile is neither computed nor answered.
void answerRelief(WebKitURISchemeRequest* request, const CompiledConfig& config, const char* path) {
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  auto* job = new ReliefJob{path, &config, {}, dropped, new std::shared_ptr<std::atomic<bool>>(dropped), {}};
  g_weak_ref_init(&job->request, request);
  g_object_weak_ref(G_OBJECT(request), requestGone, job->notice);
  GTask* task = g_task_new(nullptr, nullptr,
                           [](GObject*, GAsyncResult* result, gpointer) {
                             auto* job = static_cast<ReliefJob*>(g_task_get_task_data(G_TASK(result)));
                             auto* req = static_cast<WebKitURISchemeRequest*>(g_weak_ref_get(&job->request));
                             if (!req) return;  // dropped: its notice has run
                             g_object_weak_unref(G_OBJECT(req), requestGone, job->notice);
                             delete job->notice;
                             finish(req, *job->config,
                                    {job->answer.status, job->answer.contentType, std::move(job->answer.body), false},
                                    {{"Cache-Control", job->answer.cacheControl}});
                             g_object_unref(req);
                           },
                           nullptr);
  g_task_set_task_data(task, job, [](gpointer p) {
    auto* job = static_cast<ReliefJob*>(p);
    g_weak_ref_clear(&job->request);
    delete job;
  });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<ReliefJob*>(data);
    job->answer = reliefService().answer(job->path, [dropped = job->dropped] { return dropped->load(); });
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

struct PrintJob {
  std::string path, query;
  const CompiledConfig* config;
  print::PrintAnswer answer;
};

// Prints are drawn on a worker thread like relief tiles; they wait there for a turn.
void answerPrint(WebKitURISchemeRequest* request, const CompiledConfig& config, const char* path) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* mark = uri ? std::strchr(uri, '?') : nullptr;
  std::string query = mark ? std::string(mark + 1) : std::string();
  if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  GTask* task = g_task_new(nullptr, nullptr,
                           [](GObject*, GAsyncResult* result, gpointer data) {
                             auto* req = static_cast<WebKitURISchemeRequest*>(data);
                             auto* job = static_cast<PrintJob*>(g_task_get_task_data(G_TASK(result)));
                             finish(req, *job->config,
                                    {job->answer.status, job->answer.contentType, std::move(job->answer.body), false},
                                    {{"X-Print-Title", job->answer.printTitle}});
                             g_object_unref(req);
                           },
                           g_object_ref(request));
  g_task_set_task_data(task, new PrintJob{path, std::move(query), &config, {}},
                       [](gpointer p) { delete static_cast<PrintJob*>(p); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<PrintJob*>(data);
    job->answer = printService().answer(job->path, job->query);
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

void answerRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto* config = static_cast<const CompiledConfig*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path) path = "/";
  if (relief::isReliefPath(path)) return answerRelief(request, *config, path);
  if (print::isPrintPath(path)) return answerPrint(request, *config, path);
  if (isServicePath(path)) return finish(request, *config, {404, "text/plain; charset=utf-8", "Not on this server.\n", false});
  finish(request, *config, answerAssetRequest(config->assets, path));
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, const CompiledConfig& config) {
  const char* scheme = config.product.scheme.c_str();
  webkit_web_context_register_uri_scheme(context, scheme, answerRequest, const_cast<CompiledConfig*>(&config), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace corvane
