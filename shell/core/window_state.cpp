/*
 * Reads and writes the remembered window geometries as a JSON object keyed by window label.
 * Parsing is all-or-nothing: one malformed record discards every state, so callers fall back to
 * defaults. Saving writes the whole map to a sibling ".tmp" file and renames it over the target.
 */
#include "core/window_state.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/log.h"

namespace corvane {
namespace {

// Upper bounds that reject absurd sizes and coordinates before they reach the window.
constexpr int kLargestSide = 32768;
constexpr int kFarthestPlace = 100000;

bool readInt(const nlohmann::json& record, const char* key, int low, int high, int& out) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return false;
  // Compared as long long before the cast, so a value beyond int's range is rejected instead of
  // wrapping; a float such as 1.5 has already failed the integer check.
  const auto value = it->get<long long>();
  if (value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

bool readBool(const nlohmann::json& record, const char* key, bool& out) {
  const auto it = record.find(key);
  // An absent flag keeps the struct's default, so a missing "visible" stays true.
  if (it == record.end()) return true;  // optional
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

}  // namespace

WindowStates parseWindowStates(const std::string& text) {
  nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return {};
  WindowStates states;
  for (const auto& [label, record] : root.items()) {
    if (!record.is_object()) return {};
    WindowGeometry g;
    if (!readInt(record, "width", 1, kLargestSide, g.width) || !readInt(record, "height", 1, kLargestSide, g.height))
      return {};
    int x = 0, y = 0;
    // x and y come as a pair: one without the other rejects the whole file.
    if (record.contains("x") || record.contains("y")) {
      if (!readInt(record, "x", -kFarthestPlace, kFarthestPlace, x) ||
          !readInt(record, "y", -kFarthestPlace, kFarthestPlace, y))
        return {};
      g.x = x;
      g.y = y;
    }
    if (!readBool(record, "maximized", g.maximized) || !readBool(record, "fullscreen", g.fullscreen) ||
        !readBool(record, "visible", g.visible) || !readBool(record, "decorated", g.decorated))
      return {};
    // An in-range stored width of 500 is raised to kMinimumWidth, 800.
    g.width = std::max(g.width, kMinimumWidth);
    g.height = std::max(g.height, kMinimumHeight);
    states[label] = g;
  }
  return states;
}

std::string serializeWindowStates(const WindowStates& states) {
  nlohmann::json root = nlohmann::json::object();
  for (const auto& [label, g] : states) {
    nlohmann::json record{{"width", g.width},           {"height", g.height},   {"maximized", g.maximized},
                          {"fullscreen", g.fullscreen}, {"visible", g.visible}, {"decorated", g.decorated}};
    if (g.x && g.y) {
      record["x"] = *g.x;
      record["y"] = *g.y;
    }
    root[label] = record;
  }
  return root.dump(2) + "\n";
}

WindowStates loadWindowStates(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  WindowStates states = parseWindowStates(text.str());
  // An empty file gives no states silently; only non-empty text that parsed to nothing is
  // reported.
  if (states.empty() && !text.str().empty())
    logWarning("ignoring the damaged window-state file " + file.string() + "; using the default window size");
  return states;
}

bool saveWindowStates(const std::filesystem::path& file, const WindowStates& states) {
  std::error_code ec;
  // The error is not checked here; a missing folder makes the write below fail and return false.
  std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << serializeWindowStates(states);
    if (!out) {
      logWarning("cannot write the window-state file " + tmp.string());
      return false;
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    logWarning("cannot replace the window-state file " + file.string() + ": " + ec.message());
    return false;
  }
  return true;
}

}  // namespace corvane
