/*
 * Checks the text helpers whose results must match the page's own: name normalisation and
 * compaction, stripping of a leading generic word, and signed base-36 numbers. It also checks the
 * British grid to WGS84 conversion against known hill positions.
 */
#include "search_text.h"
#include "british_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace corvane::data;

// The page normalises queries the same way, so a name and its query meet in one shard.
TEST(SearchText, NormalisesNamesLikeThePage) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Abertawe", "abertawe"},
      {"St. Albans", "st albans"},
      {"Ynys Môn", "ynys mon"},
      {"Steòrnabhagh", "steornabhagh"},
      {"Straße", "strasse"},
      {"Æbeltoft Øst", "aebeltoft ost"},
      {"Łódź", "lodz"},
      {"Þingvellir", "thingvellir"},
      {"King's Lynn", "kings lynn"},
      {"O’Brien ʼs", "obrien s"},
      {"Brough-on-Humber", "brough on humber"},
      {"  --  ", ""},
      {"ﬁle Ⅻ", "file xii"},
      {"İstanbul", "istanbul"},
  };
  // Normalisation lowercases, folds accents, ligatures, special letters and Roman numerals to
  // ASCII, and drops apostrophes without leaving a gap. Other punctuation becomes single spaces,
  // and the result is trimmed; a string of only punctuation gives "".
  for (const Case& c : cases) EXPECT_EQ(normalizeName(c.in), c.out) << c.in;
  EXPECT_EQ(compactName("st albans"), "stalbans");
}

TEST(SearchText, StripsOneLeadingGenericWord) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"river thames", "thames"},
      {"the river thames", "river thames"},
      {"isle of wight", "wight"},
      {"isle wight", "wight"},
      {"foret de fontainebleau", "fontainebleau"},
      {"foret domaniale des landes", "landes"},
      {"chateau du haut", "haut"},
      {"river", ""},
      {"riverside", ""},
      {"loch", ""},
      {"thames", ""},
      {"lac leman", "leman"},
  };
  // A generic word at the start goes together with the linking words after it. A name that is only
  // generic, or that has no generic start, gives "" rather than itself. Words match whole, so
  // "riverside" is not read as "river".
  for (const Case& c : cases) EXPECT_EQ(specificName(c.in), c.out) << c.in;
}

TEST(SearchText, WritesSignedBase36) {
  // Negative numbers get a minus before the magnitude's digits, as in -39414 written as "-ueu".
  // Digits run 0–9 then a–z, so 35 is "z".
  EXPECT_EQ(base36(0), "0");
  EXPECT_EQ(base36(-39414), "-ueu");
  EXPECT_EQ(base36(516201), "b2ax");
  EXPECT_EQ(base36(136), "3s");
  EXPECT_EQ(base36(35), "z");
}

// DoBIH lists each hill with both its grid position and its WGS84 position.
TEST(BritishGrid, MatchesPublishedWgs84Positions) {
  struct Case {
    double e, n, lon, lat;
  } cases[] = {
      {277324, 730857, -3.992057, 56.453851},  // Ben Chonzie
      {216666, 771288, -5.003675, 56.796891},  // Ben Nevis
      {260986, 354376, -4.076231, 53.068496},  // Snowdon
      {321540, 507217, -3.211682, 54.454263},  // Scafell Pike
  };
  BritishGrid grid;
  for (const Case& c : cases) {
    LonLat p = grid.toWgs84(c.e, c.n);
    EXPECT_NEAR(p.lon, c.lon, 0.0001) << c.e;
    EXPECT_NEAR(p.lat, c.lat, 0.0001) << c.n;
  }
  // Two separate converters give bit-identical results for the same point.
  LonLat a = grid.toWgs84(530000, 180000), b = BritishGrid().toWgs84(530000, 180000);
  EXPECT_EQ(a.lon, b.lon);
  EXPECT_EQ(a.lat, b.lat);
  // A non-finite easting makes the conversion throw rather than return a position.
  EXPECT_THROW(grid.toWgs84(NAN, 100), std::runtime_error);
}
