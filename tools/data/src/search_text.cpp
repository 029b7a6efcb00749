/*
 * Turns place names into the plain ASCII forms that search compares. normalizeName lower-cases a
 * name, folds special letters, deletes apostrophes and accents, and collapses everything else to
 * single spaces. compactName and specificName work only on that output. base36 writes integers
 * compactly. The fold table is applied before NFKD because decomposition leaves those letters
 * whole.
 */
#include "search_text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <stdexcept>
#include <utility>

namespace corvane::data {

namespace {

// Fetches ICU's shared NFKD instance on every call and throws instead of handing back a null
// reference.
const icu::Normalizer2& nfkd() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status) || !n) throw std::runtime_error("ICU has no NFKD normaliser");
  return *n;
}

// Letters that decomposition leaves whole.
const std::array<std::pair<char32_t, const char*>, 16> kFolds{{
    {U'ß', "ss"},
    {U'æ', "ae"},
    {U'œ', "oe"},
    {U'ø', "o"},
    {U'ł', "l"},
    {U'đ', "d"},
    {U'ð', "d"},
    {U'þ', "th"},
    {U'ı', "i"},
    {U'ħ', "h"},
    {U'ŧ', "t"},
    {U'ŋ', "n"},
    {U'ĸ', "k"},
    {U'ŀ', "l"},
    {U'ſ', "s"},
    {U'ẞ', "ss"},
}};

// Apostrophes are deleted rather than turned into a gap, so "O'Neill" and "Oneill" both normalise
// to "oneill".
bool isApostrophe(UChar32 c) {
  return c == U'\'' || c == U'\u2019' || c == U'\u2018' || c == U'`' || c == U'\u00B4' || c == U'\u02BC';
}

// Generic leading words, tried in this order; a "de/du/des" entry stands for the three phrases.
const char* const kGeneric[] = {
    "the",
    "river",
    "afon",
    "abhainn",
    "allt",
    "nant",
    "loch",
    "lochan",
    "llyn",
    "lake",
    "ben",
    "beinn",
    "bheinn",
    "cnoc",
    "carn",
    "sgurr",
    "meall",
    "stob",
    "creag",
    "mynydd",
    "moel",
    "foel",
    "bryn",
    "cwm",
    "coire",
    "glen",
    "gleann",
    "eilean",
    "isle of",
    "isle",
    "mount",
    "plateau de/du/des",
    "plateau",
    "foret domaniale de/du/des",
    "foret de/du/des",
    "foret",
    "bois de/du/des",
    "mont",
    "lac de/du/des",
    "lac",
    "chateau de/du/des",
    "chateau",
    "burg",
    "schloss",
    "burgruine",
    "ruine",
    "fort",
    "parc national de/du/des",
    "parc",
};

}  // namespace

std::string normalizeName(std::string_view text) {
  icu::UnicodeString folded;
  icu::UnicodeString in =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Lower-cases with the root locale, so the result does not depend on the process's locale.
  in.toLower(icu::Locale::getRoot());
  for (int32_t i = 0; i < in.length();) {
    UChar32 c = in.char32At(i);
    // U16_LENGTH is 2 for a supplementary character, so a surrogate pair is read as one code
    // point.
    i += U16_LENGTH(c);
    if (isApostrophe(c)) continue;
    bool done = false;
    for (const auto& [from, to] : kFolds)
      if (static_cast<char32_t>(c) == from) {
        folded += icu::UnicodeString::fromUTF8(to);
        done = true;
        break;
      }
    if (!done) folded.append(c);
  }
  UErrorCode status = U_ZERO_ERROR;
  // If normalisation fails, the folded text is used without decomposition; its accented letters
  // then fall into gaps in the ASCII filter below.
  icu::UnicodeString decomposed = nfkd().normalize(folded, status);
  if (U_FAILURE(status)) decomposed = folded;
  std::string out;
  bool gap = false;
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    // Combining marks are dropped without opening a gap, so "café" (decomposed to e + U+0301)
    // stays one word, "cafe".
    if (c >= 0x300 && c <= 0x36F) continue;
    // Only ASCII letters and digits survive. A space is written only before the next kept
    // character, and never at the start, so "  St. Ives! " becomes "st ives".
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out += static_cast<char>(c);
    } else {
      gap = true;
    }
  }
  return out;
}

std::string compactName(std::string_view normalized) {
  std::string out;
  for (char c : normalized)
    if (c != ' ') out += c;
  return out;
}

std::string specificName(std::string_view normalized) {
  // The first match in table order wins, so a phrase must come before any shorter entry made of
  // its leading words: "isle of skye" gives "skye", not "of skye".
  for (std::string_view generic : kGeneric) {
    std::string_view base = generic;
    bool articles = false;
    if (base.ends_with(" de/du/des")) {
      // Ten characters is the length of " de/du/des", which leaves the bare word, e.g. "chateau".
      base.remove_suffix(10);
      articles = true;
    }
    // Without articles, the loop runs once with the bare word and then breaks.
    for (const char* article : {"de", "du", "des"}) {
      std::string word(base);
      if (articles) word += std::string(" ") + article;
      // The match must be followed by a space and at least one more character, so a name that is
      // only the generic word ("river") gives empty text. For "chateau des x", "chateau de" fails
      // because the next character is 's', and "chateau des" matches, giving "x".
      if (normalized.size() > word.size() + 1 && normalized.starts_with(word) && normalized[word.size()] == ' ')
        return std::string(normalized.substr(word.size() + 1));
      if (!articles) break;
    }
  }
  return {};
}

std::string base36(long long value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the most negative long long from overflowing.
  unsigned long long v =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits;
  while (v) {
    // Digits are prepended least significant first: 1295 = 35·36 + 35 gives "zz".
    digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
    v /= 36;
  }
  return negative ? "-" + digits : digits;
}

}  // namespace corvane::data
