// Applies and reads back a window's remembered size, place and modes.
#pragma once

#include <gtk/gtk.h>

#include "core/window_state.h"

namespace corvane {

// Before the window is shown: size, modes, and (on X11) its place once mapped.
void applyGeometry(GtkWindow* window, const WindowGeometry& geometry);

// When the window closes.
WindowGeometry captureGeometry(GtkWindow* window);

}  // namespace corvane
