/*
 * Restores and records a window's size, modes and, on X11 builds, its screen place. applyGeometry
 * sets the default size and modes before the window is shown. It defers the move to the map
 * signal, when x11Handles can find the X surface. captureGeometry reads the same fields back when
 * the window closes. The place is kept only for windows that are neither maximised nor fullscreen.
 */
#include "gtk/window_geometry.h"

#ifdef CORVANE_HAVE_X11
#include <gdk/x11/gdkx.h>
#endif

namespace corvane {
namespace {

#ifdef CORVANE_HAVE_X11
// GTK 4 has no window positions; on X11 the place is set and read through Xlib.
// Wayland leaves placement to the compositor, so there the place is not kept.
bool x11Handles(GtkWindow* window, Display*& display, Window& xid) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return false;
  display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  xid = gdk_x11_surface_get_xid(surface);
  return xid != 0;
}

void moveOnMap(GtkWidget* widget, gpointer data) {
  const auto* place = static_cast<const std::pair<int, int>*>(data);
  Display* display = nullptr;
  Window xid = 0;
  if (x11Handles(GTK_WINDOW(widget), display, xid)) XMoveWindow(display, xid, place->first, place->second);
}
#endif

}  // namespace

void applyGeometry(GtkWindow* window, const WindowGeometry& geometry) {
  gtk_window_set_default_size(window, geometry.width, geometry.height);
  if (!geometry.decorated) gtk_window_set_decorated(window, FALSE);
  if (geometry.maximized) gtk_window_maximize(window);
  if (geometry.fullscreen) gtk_window_fullscreen(window);
#ifdef CORVANE_HAVE_X11
  if (geometry.x && geometry.y && !geometry.maximized && !geometry.fullscreen) {
    // The place is allocated for the handler and freed by the closure's destroy notify when the
    // handler is removed.
    auto* place = new std::pair<int, int>(*geometry.x, *geometry.y);
    g_signal_connect_data(
        window, "map", G_CALLBACK(moveOnMap), place,
        [](gpointer p, GClosure*) { delete static_cast<std::pair<int, int>*>(p); }, static_cast<GConnectFlags>(0));
  }
#endif
}

WindowGeometry captureGeometry(GtkWindow* window) {
  WindowGeometry g;
  int width = 0, height = 0;
  gtk_window_get_default_size(window, &width, &height);  // the unmaximised size
  // A zero or negative size leaves the default of WindowGeometry in place.
  if (width > 0) g.width = width;
  if (height > 0) g.height = height;
  g.maximized = gtk_window_is_maximized(window);
  g.fullscreen = gtk_window_is_fullscreen(window);
  g.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  g.decorated = gtk_window_get_decorated(window);
#ifdef CORVANE_HAVE_X11
  Display* display = nullptr;
  Window xid = 0;
  if (!g.maximized && !g.fullscreen && x11Handles(window, display, xid)) {
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's origin 0,0 into root coordinates gives its top-left corner on
    // screen. If the translation fails, x and y stay unset.
    if (XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
      g.x = x;
      g.y = y;
    }
  }
#endif
  return g;
}

}  // namespace corvane
