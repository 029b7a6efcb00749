// A searchable name index root (places/ or heritage/): kind table, area table, records, and the
// shard files under n/ that the page's search reads one at a time.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace corvane::data {

using OrderedJson = nlohmann::ordered_json;

struct KindRow {
  std::string id;
  std::string label;
  double zoom;
  double weight;
  double bonus;
  int offset;
  int fit;
};

const std::vector<KindRow>& placeKinds();
const std::vector<KindRow>& heritageKinds();
bool isSettlementKind(const std::string& id);

struct NameRecord {
  std::vector<std::string> names;  // main name, then alternatives
  int kind = 0;
  double lon = 0, lat = 0;
  int area = -1;  // -1: none
  int size = 0;   // 0..14
  // Many other-language names (a world city's exonyms): each shard holds the record with only
  // the names stored under it, so the record is not repeated whole in every shard.
  bool trimAlternates = false;
};

struct SourceInfo {
  std::string name;
  std::string release;
  std::string licence;
  std::vector<std::string> attribution;
  std::string date;  // release date (YYYY-MM-DD), for the index's build date; not written
};

struct ShardStats {
  std::size_t files = 0;
  std::size_t entries = 0;  // records summed over all shard files
  std::size_t bytes = 0;
  std::string largestKey;
  std::size_t largestBytes = 0;
  std::size_t largestCount = 0;
};

class NameIndex {
 public:
  explicit NameIndex(const std::vector<KindRow>& kinds);

  int kind(const std::string& id) const;  // throws on an unknown id
  const KindRow& kindRow(int index) const { return kinds_.at(static_cast<std::size_t>(index)); }
  // The index of an area label with the extra words a query may name it by ("England UK").
  int area(const std::string& label, const std::string& words);
  // Adds a record; returns false (and stores nothing) when no name has two searchable characters
  // or an identical record is already held.
  bool add(NameRecord record);
  std::size_t size() const { return records_.size(); }
  const std::vector<std::string>& areaLabels() const { return areaLabels_; }
  const std::vector<NameRecord>& records() const { return records_; }

  // The shard keys a record is stored under: the first two compact characters of every name,
  // of every specific name and of every word start (linking words aside).
  std::vector<std::string> shardKeys(const NameRecord& record) const;
  // One record line: "name|kind|lon|lat|area|size|alt..." (base 36, 0.0001 degree).
  static std::string recordLine(const NameRecord& record);

  // Writes <root>/n/<key>.json; a shard over `limit` bytes is split by the next character
  // (its own file then keeps the names that end at its key and the most important others).
  ShardStats writeShards(const std::string& rootDir, std::size_t limit, OrderedJson& shardsOut) const;

  OrderedJson kindsJson() const;
  OrderedJson areasJson() const;
  OrderedJson areaWordsJson() const;

 private:
  struct Entry {
    std::size_t record;
    std::string suffix;  // compact form from the word start that put the record here
  };
  double importance(const NameRecord& r) const;
  std::string lineIn(const NameRecord& r, const std::string& key) const;
  void writeShard(const std::string& dir, const std::string& key, std::vector<Entry> entries, std::size_t limit,
                  std::map<std::string, OrderedJson>& shards, ShardStats& stats) const;

  std::vector<KindRow> kinds_;
  std::vector<std::string> areaLabels_;
  std::vector<std::string> areaWords_;
  std::map<std::pair<std::string, std::string>, int> areaIndex_;
  std::vector<NameRecord> records_;
  std::map<std::string, std::size_t> seen_;
};

// Writes <root>/index.json with the fields in the order the page's format gives; `bytes` counts
// every file of the root, this one included. Returns the file's size.
std::size_t writeIndexFile(const std::string& rootDir, const std::string& built, const std::vector<SourceInfo>& sources,
                           const OrderedJson& counts, std::size_t otherBytes, const std::string& recordsNote,
                           const NameIndex& index, const OrderedJson& shards, const OrderedJson* postcodes);

// The compact forms a query may start with to find a name: from every word start, linking words
// ("of", "the", "yr" ...) inside a part aside; every part's first word counts ("Snowdon - Yr
// Wyddfa": "snowdonyrwyddfa", "yrwyddfa", "wyddfa"). Only those of two characters or more.
std::vector<std::string> searchStarts(const std::string& name);

// Writes text to a file, creating folders; throws naming the file on failure.
void writeText(const std::string& path, const std::string& text);

// JSON number without a trailing ".0" for whole values.
OrderedJson jsonNumber(double v);

}  // namespace corvane::data
