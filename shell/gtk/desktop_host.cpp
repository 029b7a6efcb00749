#include "gtk/desktop_host.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace corvane {

int runDesktopHost(const CompiledConfig& config, const DesktopOptions&, const char*) {
  if (!gtk_init_check()) {
    std::fprintf(stderr,
                 "corvane-maps: no graphical display is available, so the map window cannot open.\n"
                 "To use %s in a web browser instead, run: corvane-maps --serve 127.0.0.1:8080\n",
                 config.product.name.c_str());
    return 1;
  }
  return 0;
}

}  // namespace corvane
