// The baseline for the start-up benchmarks: the least a WebKitGTK program does
// to show a page from memory. One window, one web view, a custom scheme
// answering from the embedded table; no policy, profile, window state or
// start-up thread.
//
//   corvane-bench-bare-webview                 loads the packed index.html, prints its load time (epoch ms)
//   corvane-bench-bare-webview PAGE [SCRIPT]   loads the file PAGE as /bench.html (every other path from
//                                              the table), runs SCRIPT (the body of an async function) once
//                                              the page has loaded and prints what it returns as JSON
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/asset_table.h"

namespace {

corvane::AssetTable gTable = corvane::embeddedAssets();
std::string gPage;    // the bench page's text, when one is given
std::string gScript;  // run once the page has loaded

void answer(WebKitURISchemeRequest* request, gpointer) {
  std::string key = webkit_uri_scheme_request_get_path(request);
  std::string* body = nullptr;
  if (!gPage.empty() && key == "/bench.html") {
    body = new std::string(gPage);
  } else {
    const corvane::AssetEntry* entry = gTable.find(key);
    if (!entry) entry = gTable.find("/index.html");
    body = new std::string(corvane::decompress(*entry).value_or(""));
  }
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  const bool html = key.size() >= 5 && key.compare(key.size() - 5, 5, ".html") == 0;
  const bool js = key.size() >= 3 && key.compare(key.size() - 3, 3, ".js") == 0;
  const bool css = key.size() >= 4 && key.compare(key.size() - 4, 4, ".css") == 0;
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   html  ? "text/html"
                                   : js  ? "text/javascript"
                                   : css ? "text/css"
                                         : "application/octet-stream");
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void reported(GObject* view, GAsyncResult* result, gpointer window) {
  GError* error = nullptr;
  JSCValue* value = gScript.empty()
                        ? webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error)
                        : webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error) {
    std::fprintf(stderr, "page script failed: %s\n", error->message);
    g_error_free(error);
  }
  if (value) {
    char* json = jsc_value_to_json(value, 0);
    std::printf("%s\n", json);
    std::fflush(stdout);
    g_free(json);
    g_object_unref(value);
  }
  gtk_window_destroy(GTK_WINDOW(window));
}

void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (!gScript.empty()) {
    webkit_web_view_call_async_javascript_function(view, gScript.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                   reported, window);
    return;
  }
  const char* script = "performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventStart";
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, reported, window);
}

void activate(GtkApplication* app, gpointer) {
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "corvane", answer, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "corvane");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "corvane");
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), window);
  gtk_window_present(GTK_WINDOW(window));
  webkit_web_view_load_uri(view,
                           gPage.empty() ? "corvane://app.corvane/index.html" : "corvane://app.corvane/bench.html");
}

std::string readFile(const char* path) {
  gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path, &text, &length, nullptr)) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  std::string out(text, length);
  g_free(text);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) gPage = readFile(argv[1]);
  if (argc > 2) gScript = argv[2];
  GtkApplication* app = gtk_application_new("app.corvane.BareBench", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
  int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  g_object_unref(app);
  return status;
}
