// The desktop window: GTK 4 with a WebKitGTK 6.0 web view showing the page.
#pragma once

#include <string>

#include "core/compiled_config.h"

namespace corvane {

struct DesktopOptions {
  bool automation = false;  // let WebKitWebDriver drive the window
  std::string incomingText;  // searched for once the page has loaded
};

// Opens the window and runs until it closes; returns the process exit code.
int runDesktopHost(const CompiledConfig& config, const DesktopOptions& options, const char* programName);

}  // namespace corvane
