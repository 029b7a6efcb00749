// Line-by-line reading of comma- or tab-separated text with the file name and line number at hand,
// so a row that cannot be used stops the build with "file:line: reason".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::data {

class RowError : public std::runtime_error {
 public:
  RowError(const std::string& file, std::size_t line, const std::string& reason)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason) {}
};

class TableReader {
 public:
  // `name` labels errors (a file path, or "zip:member"); `separator` is ',' (quoted CSV) or '\t'.
  TableReader(std::string name, std::string text, char separator);

  bool next();  // false at the end; throws RowError on an unterminated quote
  const std::vector<std::string>& fields() const { return fields_; }
  std::size_t line() const { return line_; }
  const std::string& name() const { return name_; }
  [[noreturn]] void fail(const std::string& reason) const { throw RowError(name_, line_, reason); }

  // Column index of a header name among `header` (any of the names), or fails naming it.
  static std::size_t column(const std::vector<std::string>& header, std::initializer_list<std::string_view> names,
                            const TableReader& at);

  double number(std::size_t column, const char* what) const;  // fails unless a finite number
  const std::string& field(std::size_t column) const;         // fails when the row is too short

 private:
  std::string name_;
  std::string text_;
  char separator_;
  std::size_t pos_ = 0;
  std::size_t line_ = 0;
  std::size_t nextLine_ = 1;
  std::vector<std::string> fields_;
};

std::string trim(std::string_view s);

}  // namespace corvane::data
