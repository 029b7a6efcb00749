// The window's size, place and modes, remembered between runs in
// ".window-state.json" (one record per window label).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace corvane {

struct WindowGeometry {
  int width = 1280;
  int height = 860;
  std::optional<int> x, y;  // absent: the system places the window
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool decorated = true;
};

using WindowStates = std::map<std::string, WindowGeometry>;

inline constexpr const char* kWindowStateFileName = ".window-state.json";
inline constexpr int kMinimumWidth = 800;
inline constexpr int kMinimumHeight = 600;

// A damaged file, or a record with impossible values, gives no states (defaults).
WindowStates parseWindowStates(const std::string& text);
std::string serializeWindowStates(const WindowStates& states);

// Reading never fails (a missing or unreadable file gives no states); writing
// replaces the file atomically and reports failure as false.
WindowStates loadWindowStates(const std::filesystem::path& file);
bool saveWindowStates(const std::filesystem::path& file, const WindowStates& states);

}  // namespace corvane
