// A small file table built in memory, laid out as the packer lays it out.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/asset_table.h"

class TestTable {
 public:
  explicit TestTable(const std::map<std::string, std::string>& files);
  corvane::AssetTable table() const { return corvane::AssetTable(entries_, digests_); }
  // Replaces an entry's stored bytes with garbage.
  void damage(const std::string& key);

 private:
  std::vector<std::string> keys_;
  std::vector<std::string> stored_;
  std::vector<corvane::AssetEntry> entries_;
  std::vector<std::string_view> digests_;
};
