// The one window: a GTK window holding the web view that shows the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <string>

#include "core/compiled_config.h"
#include "core/shell_policy.h"

namespace corvane {

struct MainWindowSetup {
  const CompiledConfig* config;
  ShellPolicy* policy;
  WebKitWebContext* context;
  WebKitNetworkSession* session;
  std::filesystem::path stateFile;  // .window-state.json
  bool automation;
  std::string pageUrl;  // the page, with incoming text from the command line if any
  bool softwareGl;      // GL is a software rasteriser: no GPU render node
};

// Creates window "main" with its web view and handlers, restores its saved
// geometry, shows it and loads the page. The window saves its geometry when
// it closes, by the user or by the page.
GtkWindow* createMainWindow(GtkApplication* app, const MainWindowSetup& setup, WebKitWebView** viewOut);

// Saves the window's size, place and modes now (when the application quits
// without the window being closed first).
void saveMainWindowState(GtkWindow* window);

}  // namespace corvane
