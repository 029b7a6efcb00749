// Temporary folders and file reading for the heritage builder tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace corvane::data::testing {

// CORVANE_DATA_FIXTURES must be a string-literal macro given at build time; adjacent literals join
// it with "/heritage".
inline const std::string kHeritageFixtures = CORVANE_DATA_FIXTURES "/heritage";

// Creates a folder under the system temporary directory named with a random number. The destructor
// removes the folder with everything in it, so each test starts from an empty folder.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("corvane-heritage-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Reads the whole file as bytes; a missing file gives an empty string rather than an error.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes the text as bytes and replaces any earlier content; the temporary stream flushes and
// closes at the end of the statement.
inline void spit(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The message a build stops with, or "" when it does not stop.
inline std::string failureOf(const std::function<void()>& build) {
  try {
    build();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace corvane::data::testing
