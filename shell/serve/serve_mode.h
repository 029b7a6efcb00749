// corvane-maps --serve: the embedded page over HTTP on loopback, answered
// exactly as the window's own scheme answers it, policy header included.
#pragma once

#include "core/compiled_config.h"
#include "core/serve_address.h"

namespace corvane {

// Serves until interrupted; returns the process exit code.
int runServeMode(const CompiledConfig& config, const ServeAddress& address);

}  // namespace corvane
