/*
 * Writes prefixed lines to stderr; debug lines appear only when CORVANE_DEBUG is set, non-empty
 * and not "0".
 */
#include "core/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvane {
namespace {
bool debugEnabled() {
  // The variable is read once, on first use; later changes to the environment go unseen.
  static const bool enabled = [] {
    const char* v = std::getenv("CORVANE_DEBUG");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return enabled;
}
}  // namespace

void logDebug(const std::string& message) {
  if (debugEnabled()) std::fprintf(stderr, "corvane-maps: %s\n", message.c_str());
}

void logWarning(const std::string& message) { std::fprintf(stderr, "corvane-maps: %s\n", message.c_str()); }

}  // namespace corvane
