// What a builder read from one source: rows, records kept, rows skipped by reason.
#pragma once

#include "name_index.h"

#include <cstddef>
#include <map>
#include <string>

namespace corvane::data {

struct SourceCounts {
  std::size_t rows = 0;
  std::size_t records = 0;
  std::map<std::string, std::size_t> skipped;

  void skip(const std::string& reason) { ++skipped[reason]; }
  std::size_t skippedTotal() const;
  OrderedJson json() const;  // {"rows", "records", "skipped", "skipped_by_reason"}
};

}  // namespace corvane::data
