/*
 * Builds a sharded name-search index. Kind tables give each kind of place its numbers, and a
 * NameIndex collects deduplicated records and area labels. searchStarts turns each name into the
 * space-free strings a query may begin with. writeShards groups records by the first two
 * characters of those starts into JSON files of pipe-separated lines under n/, splitting oversized
 * keys into longer ones. writeIndexFile then writes index.json with the kind and area tables and
 * the shard table, so records and areas must be added before both writes.
 */
#include "name_index.h"

#include "search_text.h"
#include "table_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace corvane::data {

namespace fs = std::filesystem;

const std::vector<KindRow>& placeKinds() {
  // Records store a kind as its row's position here (kind(), recordLine), and kindsJson writes
  // rows in this order, so inserting or reordering rows renumbers every record.
  static const std::vector<KindRow> kinds = {
      {"city", "City", 11.5, 50, 1.5, 0, 0},
      {"town", "Town", 13, 42, 1.5, 0, 0},
      {"village", "Village", 14, 34, 1.5, 0, 0},
      {"suburb", "Suburb", 14, 31, 1.5, 0, 0},
      {"hamlet", "Hamlet", 14, 26, 1.5, 0, 0},
      {"settlement", "Locality", 14, 24, 1.5, 0, 0},
      {"hills", "Hills", 12, 28, 1.5, 0, 1},
      {"hill", "Hill", 14, 24, 1.5, 0, 0},
      {"valley", "Valley", 14, 15, 1.5, 0, 1},
      {"landform", "Landform", 14, 14, 1.5, 0, 1},
      {"headland", "Headland", 14, 16, 1.5, 0, 1},
      {"island", "Island", 14, 18, 1.5, 0, 1},
      {"islands", "Islands", 12, 20, 1.5, 0, 1},
      {"wood", "Wood", 14, 17, 1.5, 0, 1},
      {"openland", "Moor or heath", 14, 18, 1.5, 0, 1},
      {"wetland", "Wetland", 14, 14, 1.5, 0, 1},
      {"beach", "Beach", 15, 17, 1.5, 0, 1},
      {"green", "Green space", 15, 14, 1.5, 0, 1},
      {"lake", "Lake", 14, 18, 1.5, 0, 1},
      {"bay", "Bay", 14, 16, 1.5, 0, 1},
      {"tidal", "Tidal water", 14, 14, 1.5, 0, 1},
      {"estuary", "Estuary", 12, 18, 1.5, 0, 1},
      {"sea", "Sea", 11, 16, 1.5, 0, 1},
      {"channel", "Channel", 13, 14, 1.5, 0, 1},
      {"waterfall", "Waterfall", 15, 15, 1.5, 0, 1},
      {"river", "River", 13, 19, 1.5, 0, 1},
      {"stream", "Stream", 14, 13, 1.5, 0, 1},
      {"canal", "Canal", 13, 17, 1.5, 0, 1},
      {"gcity", "City", 11.5, 50, 1.6, 10, 0},
      {"gtown", "Town", 13, 42, 1.6, 8, 0},
      {"gvillage", "Village", 14, 34, 1.6, 6, 0},
      {"gsuburb", "Suburb", 14, 26, 1.6, 6, 0},
      {"ancient", "Ancient site", 15, 35, 0, 0, 0},
      {"castle", "Castle", 16, 28, 0, 0, 0},
      {"ruin", "Ruin", 16, 26, 0, 0, 0},
      {"fort", "Fort", 15, 26, 0, 0, 0},
      {"historic", "Historic site", 16, 26, 0, 0, 0},
      {"plateau", "Plateau", 13, 26, 0, 0, 0},
      {"range", "Mountains", 11, 26, 0, 0, 0},
      {"forest", "Forest", 12, 22, 0, 0, 0},
      {"npark", "Park", 11, 30, 0, 0, 0},
      {"natpark", "National park", 9, 28, 0, 0, 0},
      {"upland", "Upland", 11, 26, 0, 0, 0},
      {"plain", "Plain", 11, 26, 0, 0, 0},
      {"region", "Area", 10, 26, 0, 0, 0},
      {"rivermouth", "River mouth", 12, 24, 0, 0, 0},
      {"monument", "Monument", 16, 26, 0, 0, 0},
      {"wall", "Ancient wall", 11, 35, 0, 0, 0},
  };
  return kinds;
}

// Ids shared with placeKinds, such as castle, carry their own numbers here, and an index built on
// one table throws for ids found only in the other.
const std::vector<KindRow>& heritageKinds() {
  static const std::vector<KindRow> kinds = {
      {"ancient", "Ancient site", 16, 30, 1.5, 0, 0},
      {"hillfort", "Hillfort", 15.5, 30, 1.5, 0, 0},
      {"barrow", "Burial mound", 17, 26, 1.5, 0, 0},
      {"stones", "Standing stones", 17, 30, 1.5, 0, 0},
      {"settlement", "Ancient settlement", 16, 28, 1.5, 0, 0},
      {"roman", "Roman site", 16, 28, 1.5, 0, 0},
      {"castle", "Castle", 16, 28, 1.5, 0, 0},
      {"religious", "Abbey or priory", 16, 26, 1.5, 0, 0},
      {"figure", "Hill figure", 16, 32, 1.5, 0, 0},
      {"earthwork", "Earthwork", 15, 28, 1.5, 0, 0},
      {"battlefield", "Battlefield", 14, 28, 1.5, 0, 0},
      {"monument", "Monument", 16, 26, 1.5, 0, 0},
      {"park", "Historic park", 13, 30, 1.5, 0, 0},
  };
  return kinds;
}

// Plain settlement ids and their g-prefixed forms both count.
bool isSettlementKind(const std::string& id) {
  static const std::set<std::string> ids = {"city",       "town",  "village", "suburb",   "hamlet",
                                            "settlement", "gcity", "gtown",   "gvillage", "gsuburb"};
  return ids.contains(id);
}

namespace {

// Words a query never starts with: a record is not stored again under them inside a name.
const std::set<std::string> kLinkingWords = {"of", "the", "and", "on", "in", "at", "by", "upon", "de",  "du", "des",
                                             "la", "le",  "les", "y",  "yr", "a",  "an", "na",   "nan", "am", "le"};

// Is raw[i] where a new part of a name begins: after " - " (any dash between spaces), a bracket,
// a slash, a comma, a semicolon or a colon? "Snowdon - Yr Wyddfa" has the parts "Snowdon" and
// "Yr Wyddfa", and a query may start with the first word of either.
std::size_t partBreak(const std::string& raw, std::size_t i) {
  // Returns the bytes to skip at a break: 1 for these characters, or the dash's length plus two
  // spaces, so " – " (a three-byte en dash) skips 5. An unspaced hyphen, as in Stow-on-the-Wold,
  // is no break.
  static const std::string_view kBreaks = "()[]/,;:";
  if (kBreaks.find(raw[i]) != std::string_view::npos) return 1;
  if (raw[i] != ' ') return 0;
  for (std::string_view dash : {"-", "\u2013", "\u2014"})
    if (raw.compare(i + 1, dash.size(), dash) == 0 && raw.compare(i + 1 + dash.size(), 1, " ") == 0)
      return dash.size() + 2;
  return 0;
}

}  // namespace

// Each kept word gives one start: it and every later word joined without spaces, across part
// breaks. "Bourton on the Water" skips on and the, giving two starts: all four words joined, and
// Water alone, each normalised.
std::vector<std::string> searchStarts(const std::string& name) {
  // The name's normalised words, each marked when it opens a part (the first word always does).
  std::vector<std::pair<std::string, bool>> words;
  auto addPart = [&](std::string_view part) {
    std::string n = normalizeName(part);
    bool first = true;
    for (std::size_t start = 0; start < n.size();) {
      std::size_t end = n.find(' ', start);
      if (end == std::string::npos) end = n.size();
      words.emplace_back(n.substr(start, end - start), first);
      first = false;
      start = end + 1;
    }
  };
  std::size_t from = 0;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t skip = partBreak(name, i);
    if (!skip) {
      ++i;
      continue;
    }
    // The text before a break becomes a part and the break itself is skipped; the last part is
    // added after the loop.
    addPart(std::string_view(name).substr(from, i - from));
    i += skip;
    from = i;
  }
  addPart(std::string_view(name).substr(from));
  std::vector<std::string> starts;
  for (std::size_t w = 0; w < words.size(); ++w) {
    // Linking words are skipped only mid-part; opening a part they stay, since a query may begin
    // there.
    if (!words[w].second && kLinkingWords.contains(words[w].first)) continue;
    std::string c;
    for (std::size_t k = w; k < words.size(); ++k) c += words[k].first;
    // One-character starts are dropped because shard keys take two characters.
    if (c.size() >= 2) starts.push_back(std::move(c));
  }
  return starts;
}

namespace {

// A record is one line with | between fields, so a | in a name becomes / and line breaks and tabs
// become spaces.
std::string cleanField(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '|' || c == '\n' || c == '\r' || c == '\t') ? (c == '|' ? '/' : ' ') : c;
  return out;
}

std::string shardFile(const std::vector<std::string>& lines) {
  std::string out = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += i ? ",\n" : "\n";
    out += OrderedJson(lines[i]).dump();
  }
  out += lines.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace

// Whole values become integers so 14 dumps as 14, not 14.0; 11.5 stays a double, and the bound
// keeps the cast within long long.
OrderedJson jsonNumber(double v) {
  if (std::floor(v) == v && std::fabs(v) < 1e15) return static_cast<long long>(v);
  return v;
}

// Binary mode keeps \n untranslated, so sizes taken from text.size() match the files.
void writeText(const std::string& path, const std::string& text) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error(path + ": cannot write");
}

NameIndex::NameIndex(const std::vector<KindRow>& kinds) : kinds_(kinds) {}

int NameIndex::kind(const std::string& id) const {
  for (std::size_t i = 0; i < kinds_.size(); ++i)
    if (kinds_[i].id == id) return static_cast<int>(i);
  throw std::runtime_error("no kind " + id + " in the kind table");
}

// Gives each (label, words) pair one lasting number, its position in the parallel lists areasJson
// and areaWordsJson write.
int NameIndex::area(const std::string& label, const std::string& givenWords) {
  // A label that already names its country ("Isle of Man") needs no extra words.
  std::string words = normalizeName(givenWords) == normalizeName(label) ? std::string() : givenWords;
  auto key = std::make_pair(label, words);
  auto it = areaIndex_.find(key);
  if (it != areaIndex_.end()) return it->second;
  int index = static_cast<int>(areaLabels_.size());
  areaLabels_.push_back(label);
  areaWords_.push_back(words);
  areaIndex_.emplace(key, index);
  return index;
}

// Weight plus bonus per size step above offset: weight 50, bonus 1.6, offset 10, size 14 gives 50
// + 4 × 1.6 = 56.4; sizes at or under offset add nothing.
double NameIndex::importance(const NameRecord& r) const {
  const KindRow& k = kindRow(r.kind);
  return k.weight + std::max(0, r.size - k.offset) * k.bonus;
}

// Position is in ten-thousandths of a degree (-1.23456 gives -12346). Empty area or size fields
// are kept when a later field follows (name|k|lon|lat||size) and dropped at the end.
std::string NameIndex::recordLine(const NameRecord& r) {
  std::vector<std::string> fields = {cleanField(r.names.at(0)),           base36(r.kind),
                                     base36(std::llround(r.lon * 10000)), base36(std::llround(r.lat * 10000)),
                                     r.area < 0 ? "" : base36(r.area),    r.size ? base36(r.size) : ""};
  for (std::size_t i = 1; i < r.names.size(); ++i) fields.push_back(cleanField(r.names[i]));
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "|" : "") + fields[i];
  return line;
}

std::string NameIndex::lineIn(const NameRecord& r, const std::string& key) const {
  // With trimAlternates, only alternates with a start that is a prefix of the key, or that extends
  // it, are kept, so one record can read differently in different shards.
  if (!r.trimAlternates) return recordLine(r);
  NameRecord kept = r;
  kept.names = {r.names.at(0)};
  for (std::size_t i = 1; i < r.names.size(); ++i)
    for (const std::string& c : searchStarts(r.names[i]))
      if (c.compare(0, key.size(), key) == 0 || key.compare(0, c.size(), c) == 0) {
        kept.names.push_back(r.names[i]);
        break;
      }
  return recordLine(kept);
}

bool NameIndex::add(NameRecord r) {
  // Alternative names that repeat the main name (or each other) add nothing.
  std::vector<std::string> names;
  std::set<std::string> seenNames;
  for (std::string& n : r.names) {
    std::string t = trim(n);
    // Repeats are exact after trimming; names differing only in case stay distinct.
    if (t.empty() || !seenNames.insert(t).second) continue;
    names.push_back(t);
  }
  if (names.empty()) return false;
  r.names = std::move(names);
  // A size of 20 is stored and weighted as 14.
  r.size = std::clamp(r.size, 0, 14);
  // A record with no two-character start would reach no shard and could never be found.
  if (shardKeys(r).empty()) return false;
  std::string line = recordLine(r);
  // Duplicates are judged on the whole line, so records equal in names, kind, rounded position,
  // area and size keep only the first.
  if (seen_.contains(line)) return false;
  seen_.emplace(line, records_.size());
  records_.push_back(std::move(r));
  return true;
}

std::vector<std::string> NameIndex::shardKeys(const NameRecord& r) const {
  std::set<std::string> keys;
  for (const std::string& name : r.names)
    for (const std::string& c : searchStarts(name)) keys.insert(c.substr(0, 2));
  return {keys.begin(), keys.end()};
}

void NameIndex::writeShard(const std::string& dir, const std::string& key, std::vector<Entry> entries,
                           std::size_t limit, std::map<std::string, OrderedJson>& shards, ShardStats& stats) const {
  // Records in order of importance, each once.
  std::vector<std::size_t> order;
  std::set<std::size_t> have;
  // A record reaches a key through each of its starts, so it is listed once. Equal importance
  // keeps add order, which makes output repeatable.
  for (const Entry& e : entries)
    if (have.insert(e.record).second) order.push_back(e.record);
  auto byImportance = [&](std::size_t a, std::size_t b) {
    double ia = importance(records_[a]), ib = importance(records_[b]);
    if (ia != ib) return ia > ib;
    return a < b;
  };
  std::sort(order.begin(), order.end(), byImportance);
  std::vector<std::string> lines;
  for (std::size_t i : order) lines.push_back(lineIn(records_[i], key));
  std::string text = shardFile(lines);

  // Only keys under four characters split, so a four-character shard is written whole however
  // large.
  bool split = text.size() > limit && key.size() < 4;
  if (split) {
    // Own file: names that end at this key, then the most important others up to a third of the
    // limit (at least one), so a query of exactly this length still answers.
    std::set<std::size_t> exact;
    // A suffix as long as the key means the start is exactly the key, so no child key would hold
    // it.
    for (const Entry& e : entries)
      if (e.suffix.size() == key.size()) exact.insert(e.record);
    std::vector<std::string> own;
    // Sizes are estimates, 4 bytes for brackets and each line's quotes, comma and newline;
    // escaping is not counted.
    std::size_t ownBytes = 4;
    for (std::size_t i : order)
      if (exact.contains(i)) {
        own.push_back(lineIn(records_[i], key));
        ownBytes += own.back().size() + 4;
      }
    std::vector<std::string> rest;
    for (std::size_t i : order) {
      if (exact.contains(i)) continue;
      std::string l = lineIn(records_[i], key);
      // The first non-exact line is taken even if too big when the file is empty; after that, the
      // first line passing a third of the limit ends the filling, and smaller later lines are not
      // tried.
      if (!(own.empty() && rest.empty()) && ownBytes + l.size() + 4 > limit / 3) break;
      ownBytes += l.size() + 4;
      rest.push_back(std::move(l));
    }
    // Keep the file in importance order.
    std::vector<std::string> merged;
    std::set<std::string> ownSet(own.begin(), own.end()), restSet(rest.begin(), rest.end());
    // Walking order again merges own and rest into one importance ranking.
    for (std::size_t i : order) {
      std::string l = lineIn(records_[i], key);
      if (ownSet.contains(l) || restSet.contains(l)) merged.push_back(std::move(l));
    }
    lines = std::move(merged);
    text = shardFile(lines);
    // Longer entries group by their next character and recurse: an oversized "ab" becomes ab.json
    // plus abc.json, abd.json and so on, each of which may split again.
    std::map<char, std::vector<Entry>> children;
    for (Entry& e : entries)
      if (e.suffix.size() > key.size()) children[e.suffix[key.size()]].push_back(e);
    for (auto& [c, list] : children) writeShard(dir, key + c, std::move(list), limit, shards, stats);
  }
  writeText(dir + "/" + key + ".json", text);
  // The shard table holds [lines, bytes], with true added when longer keys sit under this one.
  OrderedJson entry = OrderedJson::array({lines.size(), text.size()});
  if (split) entry.push_back(true);
  shards[key] = entry;
  stats.files += 1;
  stats.entries += lines.size();
  stats.bytes += text.size();
  if (text.size() > stats.largestBytes) {
    stats.largestBytes = text.size();
    stats.largestKey = key;
    stats.largestCount = lines.size();
  }
}

ShardStats NameIndex::writeShards(const std::string& rootDir, std::size_t limit, OrderedJson& shardsOut) const {
  std::map<std::string, std::vector<Entry>> byKey;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    // done stops two names of one record adding the same start twice; different starts still make
    // separate entries.
    std::set<std::pair<std::string, std::string>> done;
    for (const std::string& name : records_[i].names)
      for (const std::string& c : searchStarts(name))
        if (done.emplace(c.substr(0, 2), c).second) byKey[c.substr(0, 2)].push_back({i, c});
  }
  std::string dir = rootDir + "/n";
  // Old shard files go first so keys that no longer occur are not left behind.
  if (fs::exists(dir))
    for (const auto& old : fs::directory_iterator(dir))
      if (old.path().extension() == ".json") fs::remove(old.path());
  fs::create_directories(dir);
  std::map<std::string, OrderedJson> shards;
  ShardStats stats;
  for (auto& [key, entries] : byKey) writeShard(dir, key, std::move(entries), limit, shards, stats);
  shardsOut = OrderedJson::object();
  for (auto& [key, entry] : shards) shardsOut[key] = entry;
  return stats;
}

OrderedJson NameIndex::kindsJson() const {
  OrderedJson rows = OrderedJson::array();
  for (const KindRow& k : kinds_)
    rows.push_back({{"id", k.id},
                    {"label", k.label},
                    {"zoom", jsonNumber(k.zoom)},
                    {"weight", jsonNumber(k.weight)},
                    {"bonus", jsonNumber(k.bonus)},
                    {"offset", k.offset},
                    {"fit", k.fit}});
  return rows;
}

OrderedJson NameIndex::areasJson() const { return areaLabels_; }
OrderedJson NameIndex::areaWordsJson() const { return areaWords_; }

std::size_t writeIndexFile(const std::string& rootDir, const std::string& built, const std::vector<SourceInfo>& sources,
                           const OrderedJson& counts, std::size_t otherBytes, const std::string& recordsNote,
                           const NameIndex& index, const OrderedJson& shards, const OrderedJson* postcodes) {
  OrderedJson sourceList = OrderedJson::array();
  OrderedJson credits = OrderedJson::array();
  for (const SourceInfo& s : sources) {
    sourceList.push_back(
        {{"name", s.name}, {"release", s.release}, {"licence", s.licence}, {"attribution", s.attribution}});
    // All sources' attribution lines are flattened into one list, in source order.
    for (const std::string& line : s.attribution) credits.push_back(line);
  }
  std::string text;
  std::size_t total = otherBytes;
  // The total names this file's own size too, so settle it (a digit more can grow the file).
  for (int round = 0; round < 4; ++round) {
    OrderedJson doc;
    doc["format"] = 1;
    doc["built"] = built;
    doc["sources"] = sourceList;
    doc["attribution"] = credits;
    doc["counts"] = counts;
    doc["bytes"] = total;
    doc["records"] = recordsNote;
    doc["kinds"] = index.kindsJson();
    doc["areas"] = index.areasJson();
    doc["area_words"] = index.areaWordsJson();
    doc["shards"] = shards;
    if (postcodes) doc["postcodes"] = *postcodes;
    text = doc.dump() + "\n";
    // Stops once the total already counts this text: with 5,000,000 other bytes and a 9,999-byte
    // index, round two writes 5,009,999, keeps its digit count and size, and settles.
    if (otherBytes + text.size() == total) break;
    total = otherBytes + text.size();
  }
  writeText(rootDir + "/index.json", text);
  return text.size();
}

}  // namespace corvane::data
