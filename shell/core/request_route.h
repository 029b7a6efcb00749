// Paths of the service API that the program does not answer itself. With no
// API configured the page asks its own origin; these get "not found", which
// the page reads as "not on this server", instead of the page.
#pragma once

#include <string_view>

namespace corvane {

bool isServicePath(std::string_view path);

}  // namespace corvane
