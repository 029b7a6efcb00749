// Comma-separated text as written by common tools: quoted fields may hold commas, doubled
// quotes and line breaks. Rows are reported with the line they start on.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane::data {

// Calls `row` for every record, header included; throws naming the line on an unterminated quote.
void readCsv(const std::string& text, const std::string& name,
             const std::function<void(size_t line, const std::vector<std::string>& fields)>& row);

}  // namespace corvane::data
