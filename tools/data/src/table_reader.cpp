/*
 * Splits text held in memory into rows of fields, one row per call to next. It tracks the line
 * each row starts on, so fail, field and number can throw RowError with name:line. next must be
 * called before fields, field or number refer to a row. column is meant for the header row, to
 * find indexes used on later rows.
 */
#include "table_reader.h"

#include <cmath>
#include <cstdlib>

namespace corvane::data {

namespace {

// n counts continuation bytes and 9 marks an invalid lead byte. Leads 0xC0 and 0xC1 are rejected,
// as is a sequence that runs past the end. For example, C3 A9 gives n=1; A9 has top bits 10, so i
// moves to 2.
bool validUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 9 || (n == 1 && c < 0xC2) || i + n >= s.size() + (n ? 0 : 1)) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

TableReader::TableReader(std::string name, std::string text, char separator)
    : name_(std::move(name)), text_(std::move(text)), separator_(separator) {
  // Skips a leading UTF-8 byte-order mark so it does not join the first header name.
  if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

bool TableReader::next() {
  fields_.clear();
  // Blank lines are passed over; they carry no row.
  while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) {
    if (text_[pos_] == '\n') ++nextLine_;
    ++pos_;
  }
  if (pos_ >= text_.size()) return false;
  // A row's line is where it starts, because newlines inside quotes advance only nextLine_.
  line_ = nextLine_;
  std::string field;
  bool quoted = false;
  bool wasQuoted = false;
  while (true) {
    if (pos_ >= text_.size()) {
      if (quoted) fail("quoted field runs to the end of the file");
      break;
    }
    char c = text_[pos_++];
    if (quoted) {
      if (c == '"') {
        if (pos_ < text_.size() && text_[pos_] == '"') {
          field += '"';
          ++pos_;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++nextLine_;
        field += c;
      }
      continue;
    }
    if (c == '\n') {
      ++nextLine_;
      break;
    }
    if (c == '\r') continue;
    // Outside quotes, a separator ends the field. A quote opens a field only in comma mode and
    // only at its start. After the closing quote, later characters, including another quote, are
    // kept as text, so "a"b gives ab.
    if (c == separator_) {
      fields_.push_back(std::move(field));
      field.clear();
      wasQuoted = false;
    } else if (c == '"' && separator_ == ',' && field.empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else {
      field += c;
    }
  }
  fields_.push_back(std::move(field));
  for (const std::string& f : fields_)
    if (!validUtf8(f)) fail("text is not UTF-8 (another encoding?)");
  return true;
}

std::size_t TableReader::column(const std::vector<std::string>& header, std::initializer_list<std::string_view> names,
                                const TableReader& at) {
  // Names are tried in the order given, so an earlier name wins when several are in the header.
  // The error message names only the first.
  for (std::string_view want : names)
    for (std::size_t i = 0; i < header.size(); ++i)
      if (trim(header[i]) == want) return i;
  at.fail("no column " + std::string(*names.begin()) + " in the header");
}

const std::string& TableReader::field(std::size_t column) const {
  if (column >= fields_.size())
    fail("row has " + std::to_string(fields_.size()) + " fields, column " + std::to_string(column + 1) + " is missing");
  return fields_[column];
}

double TableReader::number(std::size_t column, const char* what) const {
  std::string text = trim(field(column));
  char* end = nullptr;
  // Empty text, trailing text such as "12.5m" (caught by *end), inf and nan all fail.
  double v = text.empty() ? NAN : std::strtod(text.c_str(), &end);
  if (text.empty() || *end || !std::isfinite(v)) fail(std::string(what) + " is not a number: \"" + text + "\"");
  return v;
}

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

}  // namespace corvane::data
