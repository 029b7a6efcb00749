/*
 * Reads test switches from the environment and wires them into the window, the link opener, the
 * web view's settings and the relief engine. attachScript keeps one TestScript for the whole
 * process and hooks load-changed. The first finished load runs the script as an async function.
 * finished turns the script's value or error into one JSON line, and report writes that line and
 * closes the window when asked. The relief deadline takes effect only if it is set before the
 * engine's first use.
 */
#include "gtk/test_hooks.h"

#include "relief_host/relief_host.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace corvane::test_hooks {
namespace {

// State of one test run, shared by the load handler and the script's completion. started keeps the
// script from running again on later finished loads.
struct TestScript {
  std::string body;
  std::string reportPath;
  bool quit = false;
  GtkWindow* window = nullptr;
  bool started = false;
};

void report(TestScript* test, const nlohmann::json& line) {
  if (test->reportPath.empty()) {
    g_print("%s\n", line.dump().c_str());
  } else {
    // Opens the file in append mode on each report, so lines from earlier runs are kept.
    std::ofstream(test->reportPath, std::ios::app) << line.dump() << '\n';
  }
  // Closes the window as a user's close would, so the window's own close handling still runs.
  if (test->quit) gtk_window_close(test->window);
}

void finished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* test = static_cast<TestScript*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    report(test, {{"error", error ? error->message : "unknown error"}});
    g_clear_error(&error);
    return;
  }
  // An undefined result, such as a script with no return, is reported as null. Text that fails to
  // parse is also reported as null, because parse with exceptions off yields a discarded value.
  char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
  nlohmann::json parsed = json ? nlohmann::json::parse(json, nullptr, false) : nlohmann::json();
  report(test, {{"result", parsed.is_discarded() ? nlohmann::json() : parsed}});
  g_free(json);
  g_object_unref(value);
}

void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* test = static_cast<TestScript*>(data);
  if (event != WEBKIT_LOAD_FINISHED || test->started) return;
  test->started = true;
  webkit_web_view_call_async_javascript_function(view, test->body.c_str(), -1, nullptr, nullptr, "corvane-test",
                                                 nullptr, finished, test);
}

}  // namespace

void attachScript(WebKitWebView* view, GtkWindow* window) {
  const char* body = std::getenv("CORVANE_TEST_SCRIPT");
  if (!body || !*body) return;
  auto* test = new TestScript;  // lives as long as the process
  test->body = body;
  if (const char* path = std::getenv("CORVANE_TEST_REPORT")) test->reportPath = path;
  const char* quit = std::getenv("CORVANE_TEST_QUIT");
  test->quit = quit && std::string(quit) == "1";
  test->window = window;
  g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), test);
}

std::optional<Opener> recordingOpener() {
  const char* log = std::getenv("CORVANE_TEST_OPENER_LOG");
  if (!log || !*log) return std::nullopt;
  std::string path = log;
  return Opener([path](const std::string& url) { std::ofstream(path, std::ios::app) << url << '\n'; });
}

void applySettings(WebKitSettings* settings) {
  const char* console = std::getenv("CORVANE_TEST_CONSOLE");
  if (console && std::string(console) == "1")
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
}

// The tests' fake elevation services make every block on request, slowly on a busy machine:
// tiles wait for them as long as it takes, unless a test of stalls sets a deadline.
void applyReliefSettings() {
  // With no variable set, the deadline is two minutes. atoll turns a non-numeric value into 0.
  std::chrono::milliseconds deadline = std::chrono::minutes(2);
  if (const char* ms = std::getenv("CORVANE_TEST_RELIEF_DEADLINE_MS"))
    deadline = std::chrono::milliseconds(std::atoll(ms));
  setReliefTileDeadline(deadline);
}

}  // namespace corvane::test_hooks
