// What main.cpp starts besides --serve: the desktop window of this platform (shell/gtk/ on
// Linux), and the test builds' settings that both modes share. Another platform's host
// implements the same.
#pragma once

#include <string>

#include "core/compiled_config.h"

namespace corvane {

struct DesktopOptions {
  bool automation = false;   // let WebKitWebDriver drive the window
  std::string incomingText;  // searched for once the page has loaded
};

// Opens the window and runs until it closes; returns the process exit code.
int runDesktopHost(const CompiledConfig& config, const DesktopOptions& options, const char* programName);

namespace test_hooks {

// Sets the relief engine's test deadline, before it first runs (window and serve mode).
void applyReliefSettings();

}  // namespace test_hooks
}  // namespace corvane
