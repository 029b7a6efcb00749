/*
 * Reads the members of a zip file through libzip, or the files of a plain folder treated the same
 * way. The constructor decides which. A folder is listed once and its files read with readFile. An
 * archive stays open in zip_ until destruction.
 */
#include "zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvane::data {

ZipArchive::ZipArchive(const std::string& path) : path_(path) {
  namespace fs = std::filesystem;
  if (fs::is_directory(path)) {
    // Folder mode lists regular files only, as relative paths with '/' separators, sorted for a
    // stable order.
    for (const auto& entry : fs::recursive_directory_iterator(path))
      if (entry.is_regular_file()) names_.push_back(fs::relative(entry.path(), path).generic_string());
    std::sort(names_.begin(), names_.end());
    return;
  }
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw std::runtime_error(path + ": cannot open as a zip file: " + why);
  }
  zip_ = z;
  zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (name) names_.emplace_back(name);
  }
}

ZipArchive::~ZipArchive() {
  // zip_discard closes the read-only archive without writing anything back.
  if (zip_) zip_discard(static_cast<zip_t*>(zip_));
}

bool ZipArchive::has(const std::string& name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::string ZipArchive::read(const std::string& name) const {
  if (!zip_) {
    // The name is checked against the listing first, so only names the listing holds are read from
    // the folder.
    if (!has(name)) throw std::runtime_error(path_ + ": no member " + name);
    return readFile(path_ + "/" + name);
  }
  zip_t* z = static_cast<zip_t*>(zip_);
  zip_stat_t st;
  zip_stat_init(&st);
  // The size from zip_stat sets the buffer size, so a member whose size is unknown is treated as
  // missing.
  if (zip_stat(z, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    throw std::runtime_error(path_ + ": no member " + name);
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) throw std::runtime_error(path_ + ": cannot open member " + name + ": " + zip_strerror(z));
  std::string out(st.size, '\0');
  zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), st.size);
  // The error text is read before zip_fclose releases the handle. A short read fails too.
  std::string why = got < 0 ? zip_file_strerror(f) : "";
  zip_fclose(f);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
    throw std::runtime_error(path_ + ": cannot read member " + name + (why.empty() ? "" : ": " + why));
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw std::runtime_error(path + ": cannot read");
  return s.str();
}

}  // namespace corvane::data
