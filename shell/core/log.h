// Diagnostics on stderr. Debug lines appear with CORVANE_DEBUG=1.
#pragma once

#include <string>

namespace corvane {

void logDebug(const std::string& message);
void logWarning(const std::string& message);

}  // namespace corvane
