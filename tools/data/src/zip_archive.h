// Reading members of a zip file (libzip), or of a folder laid out like one (the test fixtures).
#pragma once

#include <string>
#include <vector>

namespace corvane::data {

class ZipArchive {
 public:
  explicit ZipArchive(const std::string& path);  // throws std::runtime_error naming the file
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::string& path() const { return path_; }
  // Member names in archive order (folders included, ending in "/").
  const std::vector<std::string>& names() const { return names_; }
  bool has(const std::string& name) const;
  std::string read(const std::string& name) const;  // throws when missing or unreadable

 private:
  std::string path_;
  void* zip_ = nullptr;  // null for a folder
  std::vector<std::string> names_;
};

// The whole content of a plain file, or throws naming it.
std::string readFile(const std::string& path);

}  // namespace corvane::data
