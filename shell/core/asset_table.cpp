/*
 * Looks up page files by key and unpacks their Brotli-compressed bytes.
 */
#include "core/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

namespace corvane {

const AssetEntry* AssetTable::find(std::string_view key) const {
  auto keyOf = [](const AssetEntry& e) { return std::string_view(e.key, e.keyLength); };
  // Binary search: entries_ must be sorted by key in byte order, or lookups miss entries that are
  // present.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [&](const AssetEntry& e, std::string_view k) { return keyOf(e) < k; });
  if (it == entries_.end() || keyOf(*it) != key) return nullptr;
  return &*it;
}

std::optional<std::string> decompress(const AssetEntry& entry) {
  std::string out(entry.rawLength, '\0');
  std::size_t outSize = out.size();
  // An empty file still has a (tiny) Brotli stream; the decoder wants a non-null buffer.
  uint8_t spare = 0;
  uint8_t* target = out.empty() ? &spare : reinterpret_cast<uint8_t*>(out.data());
  // Any decoder failure, or a result whose length differs from the recorded rawLength, counts as
  // damaged.
  if (BrotliDecoderDecompress(entry.dataLength, entry.data, &outSize, target) != BROTLI_DECODER_RESULT_SUCCESS ||
      outSize != entry.rawLength)
    return std::nullopt;
  return out;
}

}  // namespace corvane
