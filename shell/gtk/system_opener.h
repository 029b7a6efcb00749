// Hands outside addresses to the desktop's default browser or mail program.
#pragma once

#include "core/shell_policy.h"

namespace corvane {

// The GIO opener (test builds may record the addresses instead).
Opener makeSystemOpener();

}  // namespace corvane
