#include "host.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <memory>

#include "core/incoming_text.h"
#include "core/shell_policy.h"
#include "gtk/asset_scheme.h"
#include "gtk/download_handler.h"
#include "gtk/main_window.h"
#include "gtk/system_opener.h"
#include "gtk/user_dirs.h"

// The window icons, compiled in by the build (desktop.cmake).
extern "C" void corvane_icons_register_resource(void);

namespace corvane {
namespace {

struct Host {
  const CompiledConfig* config;
  DesktopOptions options;
  std::unique_ptr<ShellPolicy> policy;
  WebKitWebContext* context = nullptr;
  WebKitNetworkSession* session = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool softwareGl = false;  // no GPU render node: GL is Mesa's software rasteriser
};

WebKitWebView* automationView(WebKitAutomationSession*, gpointer data) { return static_cast<Host*>(data)->view; }

void automationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* host = static_cast<Host*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "corvane-maps");
  const VersionNumbers version = versionNumbers(host->config->product.version);
  webkit_application_info_set_version(info, version.major, version.minor, version.micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(automationView), host);
}

// Ends like a window close, so the window's place is saved.
gboolean closeOnSignal(gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (host->window) gtk_window_close(host->window);
  return G_SOURCE_CONTINUE;
}

// Quitting without closing the window first (a desktop quit action, the
// session ending) still keeps the window's place.
void shutdown(GApplication*, gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (host->window) saveMainWindowState(host->window);
}

void activate(GtkApplication* app, gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (host->window) {  // never a second window
    gtk_window_present(host->window);
    return;
  }
  const ProductInfo& product = host->config->product;
  host->policy = std::make_unique<ShellPolicy>(product, makeSystemOpener(), lookUpDownloadsFolder());

  host->context = webkit_web_context_new();
  registerAssetScheme(host->context, *host->config);
  // The page reads the user's languages in their order of preference (LANGUAGE,
  // then LC_ALL, LC_MESSAGES, LANG); WebKit alone would offer only the locale's one.
  webkit_web_context_set_preferred_languages(host->context, g_get_language_names());
  if (host->options.automation) {
    webkit_web_context_set_automation_allowed(host->context, TRUE);
    g_signal_connect(host->context, "automation-started", G_CALLBACK(automationStarted), host);
  }
  const std::string profile = profileFolder(product.appId).string();
  const std::string cache = (profileFolder(product.appId) / "cache").string();
  host->session = webkit_network_session_new(profile.c_str(), cache.c_str());
  attachDownloadHandler(host->session, host->policy.get());

  MainWindowSetup setup{host->config,
                        host->policy.get(),
                        host->context,
                        host->session,
                        windowStateFile(product.appId),
                        host->options.automation,
                        pageUrlWithIncomingText(host->config->pageUrl(), host->options.incomingText),
                        host->softwareGl};
  host->window = createMainWindow(app, setup, &host->view);
  g_object_add_weak_pointer(G_OBJECT(host->window), reinterpret_cast<gpointer*>(&host->window));
}

bool hasGpuRenderNode() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) found = found || g_str_has_prefix(name, "renderD");
  g_dir_close(dir);
  return found;
}

// With GL in software, drawing on the CPU is much quicker: WebKit's GPU painting of the page (the
// panel's text, shadows and controls) holds up the first frames by seconds, and GTK's GL renderer
// takes about 300 ms to start before the window shows anything, where its cairo renderer shows it
// at once. Set before the web process starts and the first window is made; values the user set stay.
void preferCpuDrawing() {
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  g_setenv("GSK_RENDERER", "cairo", FALSE);
}

}  // namespace

int runDesktopHost(const CompiledConfig& config, const DesktopOptions& options, const char* programName) {
  if (!gtk_init_check()) {
    std::fprintf(stderr,
                 "corvane-maps: no graphical display is available, so the map window cannot open.\n"
                 "To use %s in a web browser instead, run: corvane-maps --serve 127.0.0.1:8080\n",
                 config.product.name.c_str());
    return 1;
  }
  g_set_application_name(config.product.name.c_str());
  // GtkApplication looks for icons under its resource path, named after the application id.
  corvane_icons_register_resource();
  gtk_window_set_default_icon_name(config.product.appId.c_str());
  Host host{&config, options, nullptr};
  host.softwareGl = !hasGpuRenderNode();
  if (host.softwareGl) preferCpuDrawing();
  GtkApplication* app = gtk_application_new(config.product.appId.c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), &host);
  g_signal_connect(app, "shutdown", G_CALLBACK(shutdown), &host);
  guint sigterm = g_unix_signal_add(SIGTERM, closeOnSignal, &host);
  guint sigint = g_unix_signal_add(SIGINT, closeOnSignal, &host);
  char* args[] = {const_cast<char*>(programName), nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, args);
  g_source_remove(sigterm);
  g_source_remove(sigint);
  g_object_unref(app);
  if (host.session) g_object_unref(host.session);
  if (host.context) g_object_unref(host.context);
  return status;
}

}  // namespace corvane
