/*
 * Builds an in-memory asset table from a key-sorted map, keeping each key and its
 * Brotli-compressed bytes in member vectors with one entry pointing at both; damage overwrites one
 * entry's stored bytes.
 */
#include "test_table.h"

#include "page_packer.h"

TestTable::TestTable(const std::map<std::string, std::string>& files) {
  keys_.reserve(files.size());
  stored_.reserve(files.size());
  for (const auto& [key, content] : files) {  // std::map: already sorted by key
    keys_.push_back(key);
    stored_.push_back(corvane::pack::brotliCompress(content));
    // Each entry points into keys_ and stored_, so the reserves above matter: without them a later
    // push_back could reallocate and move the strings, leaving earlier entries pointing at freed
    // memory.
    entries_.push_back({keys_.back().data(), keys_.back().size(),
                        reinterpret_cast<const unsigned char*>(stored_.back().data()), stored_.back().size(),
                        content.size()});
  }
}

void TestTable::damage(const std::string& key) {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) {
      stored_[i].assign(stored_[i].size(), '\x7f');
      entries_[i].data = reinterpret_cast<const unsigned char*>(stored_[i].data());
    }
}
