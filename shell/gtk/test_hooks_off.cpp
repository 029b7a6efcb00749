// Release builds: no test hooks.
#include "gtk/test_hooks.h"

namespace corvane::test_hooks {

void attachScript(WebKitWebView*, GtkWindow*) {}
std::optional<Opener> recordingOpener() { return std::nullopt; }
void applySettings(WebKitSettings*) {}
void applyReliefSettings() {}

}  // namespace corvane::test_hooks
