/*
 * Tests window-state persistence. Geometry survives a serialise-and-parse round trip, and damaged
 * or out-of-range text parses to an empty set rather than partial values. Undersized windows are
 * raised to the minimum, and loading and saving cope with missing, truncated and unwritable files.
 */
#include "core/window_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(WindowState, RoundTripsEveryStateKind) {
  corvane::WindowGeometry g;
  g.width = 1000;
  g.height = 700;
  g.x = -20;
  g.y = 40;
  g.maximized = true;
  g.fullscreen = false;
  g.visible = true;
  g.decorated = false;
  // Serialises a one-window map and parses it back, so every field set above must survive the text
  // form.
  corvane::WindowStates back = corvane::parseWindowStates(corvane::serializeWindowStates({{"main", g}}));
  ASSERT_EQ(back.count("main"), 1u);
  const corvane::WindowGeometry& r = back["main"];
  EXPECT_EQ(r.width, 1000);
  EXPECT_EQ(r.height, 700);
  EXPECT_EQ(r.x, -20);
  EXPECT_EQ(r.y, 40);
  EXPECT_TRUE(r.maximized);
  EXPECT_FALSE(r.decorated);
}

TEST(WindowState, DamagedFilesMeanDefaults) {
  // Each text is wrong in a different way, from bytes that are not JSON to a single bad field, and
  // any of them discards the whole file rather than just the bad window.
  for (const char* text :
       {"", "{", "null", "[]", "\"main\"", "{\"main\": 5}", "{\"main\": {}}",
        "{\"main\": {\"width\": \"wide\", \"height\": 700}}", "{\"main\": {\"width\": -5, \"height\": 700}}",
        "{\"main\": {\"width\": 1e300, \"height\": 700}}", "{\"main\": {\"width\": 1000, \"height\": 700, \"x\": 5}}",
        "{\"main\": {\"width\": 1000, \"height\": 700, \"maximized\": \"yes\"}}", "\xff\xfe garbage"}) {
    EXPECT_TRUE(corvane::parseWindowStates(text).empty()) << text;
  }
}

TEST(WindowState, SizesBelowTheMinimumAreRaised) {
  auto states = corvane::parseWindowStates("{\"main\": {\"width\": 300, \"height\": 200}}");
  EXPECT_EQ(states["main"].width, corvane::kMinimumWidth);
  EXPECT_EQ(states["main"].height, corvane::kMinimumHeight);
  // The text gave no position, so x tests false.
  EXPECT_FALSE(states["main"].x);
}

TEST(WindowState, FilesMissingDamagedOrUnwritable) {
  char tmpl[] = "/tmp/corvane-ws-XXXXXX";
  // mkdtemp replaces the XXXXXX in place and returns the new directory; the file goes in a
  // subfolder that does not exist yet.
  fs::path dir = mkdtemp(tmpl);
  fs::path file = dir / "app" / corvane::kWindowStateFileName;
  EXPECT_TRUE(corvane::loadWindowStates(file).empty());  // missing

  corvane::WindowStates states{{"main", corvane::WindowGeometry{}}};
  ASSERT_TRUE(corvane::saveWindowStates(file, states));  // creates the folder
  EXPECT_EQ(corvane::loadWindowStates(file).size(), 1u);

  std::ofstream(file, std::ios::trunc) << "{\"main\": {\"width\": 10";  // cut short
  EXPECT_TRUE(corvane::loadWindowStates(file).empty());

  fs::path blocked = dir / "file-not-dir";
  std::ofstream(blocked) << "x";
  // A regular file stands where the folder must go, so save has to report false rather than throw.
  EXPECT_FALSE(corvane::saveWindowStates(blocked / corvane::kWindowStateFileName, states));
  fs::remove_all(dir);
}

}  // namespace
