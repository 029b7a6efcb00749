// Packs page folders into the embedded file table (see main.cpp).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::pack {

struct Options {
  std::vector<std::filesystem::path> roots;  // later roots override earlier ones
  std::filesystem::path outDir;
  std::filesystem::path cacheDir;  // compressed files by content digest; optional
};

struct Summary {
  std::size_t files = 0;
  std::size_t stored = 0;         // distinct byte strings after de-duplication
  std::size_t compressedNow = 0;  // files not found in the cache
  std::size_t rawBytes = 0;
  std::size_t storedBytes = 0;
  bool changed = false;
};

Summary packPage(const Options& options);

// Helpers shared with the tests.
std::string sha256(const std::string& bytes);  // raw 32-byte digest
std::string base64(const std::string& bytes);
std::string brotliCompress(const std::string& bytes);  // quality 11
bool isScriptFile(const std::filesystem::path& path);

}  // namespace corvane::pack
