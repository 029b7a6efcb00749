// Test-only hooks of the window, read from the environment. Only test builds
// (CMake option CORVANE_TEST_HOOKS) link test_hooks.cpp; release builds link
// test_hooks_off.cpp, so the shipped program carries none of them.
//
//   CORVANE_TEST_SCRIPT      body of an async function run in the page once it has loaded
//   CORVANE_TEST_REPORT      file that receives one JSON line: {"result": ...} or {"error": "..."}
//   CORVANE_TEST_QUIT=1      close the window afterwards, as the user would
//   CORVANE_TEST_OPENER_LOG  append outside links to this file instead of opening them
//   CORVANE_TEST_CONSOLE=1   page errors and policy refusals on stdout
//   CORVANE_TEST_RELIEF_DEADLINE_MS  a relief tile's elevation deadline (default 2 minutes)
#pragma once

#include <webkit/webkit.h>

#include <optional>

#include "core/shell_policy.h"
#include "host.h"  // applyReliefSettings

namespace corvane::test_hooks {

// Runs the test script in the page, when one is set.
void attachScript(WebKitWebView* view, GtkWindow* window);

// The opener that records links instead of opening them, when asked for.
std::optional<Opener> recordingOpener();

// Turns on console messages on stdout, when asked for.
void applySettings(WebKitSettings* settings);

}  // namespace corvane::test_hooks
