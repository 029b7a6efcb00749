// The desktop window: GTK 4 with a WebKitGTK 6.0 web view showing the page.
#pragma once

#include "core/compiled_config.h"

namespace corvane {

struct DesktopOptions {
  bool automation = false;  // let WebKitWebDriver drive the window
};

// Opens the window and runs until it closes; returns the process exit code.
int runDesktopHost(const CompiledConfig& config, const DesktopOptions& options, const char* programName);

}  // namespace corvane
