// heat/swiss-years.json: the time values of swisstopo's historic map layers.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvane::data {

struct SwissYearsBuild {
  std::string capabilities;  // a WMTS capabilities document; empty: the years known at release
  std::filesystem::path out;
  std::string snapshot;  // YYYY-MM-DD
};

extern const char* const kSiegfriedLayer;
extern const char* const kDufourLayer;

// Layer id -> its time values, read from a capabilities document (throws naming the file).
std::map<std::string, std::vector<std::string>> readWmtsTimes(const std::string& path);

size_t buildSwissYears(const SwissYearsBuild& build);  // returns the file's size

}  // namespace corvane::data
