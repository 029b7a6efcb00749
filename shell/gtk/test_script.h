// Test-only: runs a script in the real window once the page has loaded and
// writes its result, so tests can check what automation cannot reach
// (persistence across runs, downloads, the window's size).
//
//   CORVANE_TEST_SCRIPT  body of an async function run in the page
//   CORVANE_TEST_REPORT  file that receives one JSON line: {"result": ...} or {"error": "..."}
//   CORVANE_TEST_QUIT=1  close the window afterwards, as the user would
#pragma once

#include <webkit/webkit.h>

namespace corvane {

// Does nothing unless CORVANE_TEST_SCRIPT is set.
void attachTestScript(WebKitWebView* view, GtkWindow* window);

}  // namespace corvane
