// Hands outside addresses to the desktop's default browser or mail program.
#pragma once

#include "core/shell_policy.h"

namespace corvane {

// The GIO opener; when CORVANE_TEST_OPENER_LOG names a file, hand-offs are
// appended to it, one address a line, instead (tests only).
Opener makeSystemOpener();

}  // namespace corvane
