// The page search's text rules, mirrored at build time: normalised names, compact forms,
// specific names (a leading generic word stripped) and base-36 numbers of the record lines.
#pragma once

#include <string>
#include <string_view>

namespace corvane::data {

// Lower-case, special letters folded (ß → ss, æ → ae ...), apostrophes deleted, accents removed
// (NFKD without U+0300..U+036F), every run of other characters one space, trimmed.
std::string normalizeName(std::string_view text);

// The normalised text without spaces.
std::string compactName(std::string_view normalized);

// The normalised name with its leading generic word ("river", "loch", "isle of", "chateau de" ...)
// stripped, or empty text when none leads it.
std::string specificName(std::string_view normalized);

// Signed base-36 integer ("-ueu", "b2ax", "0").
std::string base36(long long value);

}  // namespace corvane::data
