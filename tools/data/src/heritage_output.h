// Writing the heritage data files: JSON texts, coordinates in shortest form, files on disk.
#pragma once

#include <filesystem>
#include <string>

namespace corvane::data {

// A JSON string literal; invalid UTF-8 is an error, not a silent replacement.
std::string jsonString(const std::string& text);

// Rounds half away from zero to `decimals` places (the value later written).
double roundDecimals(double value, int decimals);

// "[lon,lat]" with at most `decimals` places and no trailing zeros; decimals < 0 writes
// the shortest text that reads back as the same double.
std::string coordinatePair(double lon, double lat, int decimals);
std::string shortestDouble(double value);

// Writes the whole file (making its folder), replacing any earlier one.
void writeTextFile(const std::filesystem::path& path, const std::string& text);

// The file's bytes, for digests and fixtures.
std::string readTextFile(const std::filesystem::path& path);

// Lower-case hex SHA-256 of a file's bytes.
std::string fileSha256(const std::filesystem::path& path);

}  // namespace corvane::data
