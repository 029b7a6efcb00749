/*
 * Splits comma-separated text into records and hands each record to a callback with the line it
 * began on. One pass over the bytes tracks whether it is inside quotes. Line breaks inside quotes
 * stay in the field but still advance the line counter, so later rows keep correct line numbers.
 */
#include "csv_reader.h"

#include <stdexcept>

namespace corvane::data {

void readCsv(const std::string& text, const std::string& name,
             const std::function<void(size_t, const std::vector<std::string>&)>& row) {
  size_t i = 0, line = 1;
  if (text.starts_with("\xEF\xBB\xBF")) i = 3;  // byte-order mark
  while (i < text.size()) {
    size_t startLine = line;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (;; ++i) {
      if (i >= text.size()) {
        if (quoted)
          throw std::runtime_error(name + ": line " + std::to_string(startLine) + ": a quoted field is not closed");
        break;
      }
      char c = text[i];
      if (quoted) {
        if (c == '"') {
          // Inside quotes, a doubled quote is one literal quote and a lone quote ends quoting.
          // Characters after it, up to the comma, are appended as plain text.
          if (i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
          else quoted = false;
        } else {
          if (c == '\n') ++line;
          field += c;
        }
      } else if (c == '"' && field.empty() && !wasQuoted) {
        quoted = wasQuoted = true;
      } else if (c == ',') {
        fields.push_back(std::move(field));
        field.clear();
        wasQuoted = false;
      } else if (c == '\n' || c == '\r') {
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
        break;
      } else {
        field += c;
      }
    }
    fields.push_back(std::move(field));
    // A lone quoted empty field ("" on its own line) is still reported as a one-field record.
    if (fields.size() == 1 && fields[0].empty() && !wasQuoted) continue;  // blank line
    row(startLine, fields);
  }
}

}  // namespace corvane::data
