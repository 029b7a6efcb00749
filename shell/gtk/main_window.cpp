#include "gtk/main_window.h"

#include <cstring>
#include <string>

#include "core/crash_reload.h"
#include "core/log.h"
#include "core/window_state.h"
#include "gtk/test_hooks.h"
#include "gtk/window_geometry.h"

namespace corvane {
namespace {

constexpr const char* kWindowLabel = "main";

struct WindowData {
  MainWindowSetup setup;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  GtkStack* stack = nullptr;  // "page": the web view; "stopped": the message after repeated crashes
  GtkWidget* reloadButton = nullptr;
  CrashReloadGuard crashes;
};

const char* actionUri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* w = static_cast<WindowData*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      if (w->setup.policy->allowNavigation(actionUri(decision))) webkit_policy_decision_use(decision);
      else webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      w->setup.policy->refuseNewWindow(actionUri(decision));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;  // responses: WebKit shows what it can and downloads the rest
  }
}

// window.open() asks for a new view directly, without a new-window decision.
GtkWidget* createView(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* w = static_cast<WindowData*>(data);
  w->setup.policy->refuseNewWindow(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return nullptr;
}

// Grant what the page's own features use, for the page's own origin only.
gboolean permissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* w = static_cast<WindowData*>(data);
  WebPermission kind = WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)    ? WebPermission::Geolocation
                       : WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)    ? WebPermission::Clipboard
                       : WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) ? WebPermission::Notifications
                       : WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)   ? WebPermission::Camera
                                                                            : WebPermission::Other;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && w->setup.policy->isInternal(uri) && w->setup.config->grants(kind))
    webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

void saveGeometry(WindowData* w) {
  WindowStates states = loadWindowStates(w->setup.stateFile);
  states[kWindowLabel] = captureGeometry(w->window);
  if (!saveWindowStates(w->setup.stateFile, states)) logWarning("could not save the window's size and place");
}

gboolean closeRequest(GtkWindow*, gpointer data) {
  saveGeometry(static_cast<WindowData*>(data));
  return FALSE;
}

// The page closed the window (window.close()): the window ends as if the user closed it.
void webViewClose(WebKitWebView*, gpointer data) {
  auto* w = static_cast<WindowData*>(data);
  saveGeometry(w);
  gtk_window_destroy(w->window);
}

void webProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* w = static_cast<WindowData*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const char* what = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page ran out of memory"
                                                                        : "the page stopped unexpectedly";
  // The page's state is in its storage; reloading brings the user back,
  // unless the page dies on every load.
  if (w->crashes.reloadAfterCrash(CrashReloadGuard::Clock::now())) {
    logWarning(std::string(what) + "; reloading");
    webkit_web_view_reload(view);
    return;
  }
  logWarning(std::string(what) + " again; not reloading until the user asks");
  gtk_stack_set_visible_child_name(w->stack, "stopped");
  gtk_widget_grab_focus(w->reloadButton);
}

void reloadClicked(GtkButton*, gpointer data) {
  auto* w = static_cast<WindowData*>(data);
  w->crashes.reset();
  gtk_stack_set_visible_child_name(w->stack, "page");
  logWarning("reloading the page at the user's request");
  webkit_web_view_reload(w->view);
}

// A plain message in the window, outside the page that keeps failing.
GtkWidget* makeStoppedMessage(WindowData* w) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  GtkWidget* title = gtk_label_new("The map stopped working");
  gtk_widget_add_css_class(title, "title-2");
  GtkWidget* text = gtk_label_new(
      "The map page stopped unexpectedly several times in a row, so it was not opened again.\n"
      "Your finds, pins and saved areas are kept. Reload to try once more.");
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  gtk_label_set_wrap(GTK_LABEL(text), TRUE);
  w->reloadButton = gtk_button_new_with_mnemonic("_Reload");
  gtk_widget_set_halign(w->reloadButton, GTK_ALIGN_CENTER);
  gtk_widget_add_css_class(w->reloadButton, "suggested-action");
  g_signal_connect(w->reloadButton, "clicked", G_CALLBACK(reloadClicked), w);
  gtk_box_append(GTK_BOX(box), title);
  gtk_box_append(GTK_BOX(box), text);
  gtk_box_append(GTK_BOX(box), w->reloadButton);
  return box;
}

WebKitSettings* makeSettings(bool softwareGl) {
  WebKitSettings* settings = webkit_settings_new();
  // Page calls that open windows must reach the new-window handler, which
  // hands https addresses to the browser and never opens a window.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    // navigator.storage: estimates and persistent storage for offline areas.
    const char* id = webkit_feature_get_identifier(feature);
    if (!std::strcmp(id, "StorageAPI") || !std::strcmp(id, "StorageAPIEstimate"))
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    // The panel scrolls inside rounded corners. Scrolled on a layer of its own, it is clipped to
    // them by the compositor on every frame, which in software GL holds the map's start-up back
    // by more than half a second; scrolled with the page, the corners are painted once.
    if (softwareGl && !std::strcmp(id, "AsyncOverflowScrolling"))
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
  if (const char* devtools = g_getenv("CORVANE_DEVTOOLS"); devtools && !std::strcmp(devtools, "1"))
    webkit_settings_set_enable_developer_extras(settings, TRUE);
  test_hooks::applySettings(settings);
  return settings;
}

// Marks the page as running in the desktop shell before any page script runs.
WebKitUserContentManager* makeContentManager(const CompiledConfig& config) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string allow = config.product.scheme + "://" + config.product.host + "/*";
  const char* allowList[] = {allow.c_str(), nullptr};
  WebKitUserScript* marker = webkit_user_script_new("window.__CORVANE_DESKTOP__ = Object.freeze({ shell: 'gtk' });",
                                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
  webkit_user_content_manager_add_script(manager, marker);
  webkit_user_script_unref(marker);
  return manager;
}

}  // namespace

void saveMainWindowState(GtkWindow* window) {
  if (auto* w = static_cast<WindowData*>(g_object_get_data(G_OBJECT(window), "corvane-window"))) saveGeometry(w);
}

GtkWindow* createMainWindow(GtkApplication* app, const MainWindowSetup& setup, WebKitWebView** viewOut) {
  auto* w = new WindowData();
  w->setup = setup;
  const CompiledConfig& config = *setup.config;

  WebKitSettings* settings = makeSettings(setup.softwareGl);
  WebKitUserContentManager* content = makeContentManager(config);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "network-session",
                                            setup.session, "settings", settings, "user-content-manager", content,
                                            "is-controlled-by-automation", setup.automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);

  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  w->window = window;
  g_object_set_data_full(G_OBJECT(window), "corvane-window", w, [](gpointer p) { delete static_cast<WindowData*>(p); });
  gtk_window_set_title(window, config.product.name.c_str());
  // The minimum applies to the page's area, as the default size does.
  gtk_widget_set_size_request(GTK_WIDGET(view), kMinimumWidth, kMinimumHeight);
  w->view = view;
  w->stack = GTK_STACK(gtk_stack_new());
  gtk_stack_add_named(w->stack, GTK_WIDGET(view), "page");
  gtk_stack_add_named(w->stack, makeStoppedMessage(w), "stopped");
  gtk_stack_set_visible_child_name(w->stack, "page");
  gtk_window_set_child(window, GTK_WIDGET(w->stack));

  WindowStates saved = loadWindowStates(setup.stateFile);
  auto found = saved.find(kWindowLabel);
  applyGeometry(window, found != saved.end() ? found->second : WindowGeometry{});

  g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), w);
  g_signal_connect(view, "create", G_CALLBACK(createView), w);
  g_signal_connect(view, "permission-request", G_CALLBACK(permissionRequest), w);
  g_signal_connect(view, "close", G_CALLBACK(webViewClose), w);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(webProcessTerminated), w);
  g_signal_connect(window, "close-request", G_CALLBACK(closeRequest), w);
  // Document full screen ("enter-fullscreen"/"leave-fullscreen") and file
  // choosers ("run-file-chooser") keep WebKit's own handling.
  test_hooks::attachScript(view, window);

  gtk_window_present(window);
  webkit_web_view_load_uri(view, setup.pageUrl.c_str());
  if (viewOut) *viewOut = view;
  return window;
}

}  // namespace corvane
