// The print renderer as the shell runs it: the relief engine's elevation, the
// product's name and its switch for custom titles.
#pragma once

#include "print/print_service.h"

namespace corvane {

// The one print renderer of this process, made on first use.
print::PrintService& printService();

}  // namespace corvane
