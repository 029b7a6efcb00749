/*
 * Totals the skip counts over all reasons and writes the counts as JSON, with reasons in the map's
 * sorted key order.
 */
#include "source_counts.h"

namespace corvane::data {

std::size_t SourceCounts::skippedTotal() const {
  std::size_t n = 0;
  for (const auto& [reason, count] : skipped) n += count;
  return n;
}

OrderedJson SourceCounts::json() const {
  OrderedJson reasons = OrderedJson::object();
  for (const auto& [reason, count] : skipped) reasons[reason] = count;
  return {{"rows", rows}, {"records", records}, {"skipped", skippedTotal()}, {"skipped_by_reason", reasons}};
}

}  // namespace corvane::data
