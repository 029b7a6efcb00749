/*
 * Checks that shared text reaches the page only as a percent-encoded q parameter appended to the
 * page address, and is cut to kMaxIncomingTextBytes on a character boundary.
 */
#include "core/incoming_text.h"

#include <gtest/gtest.h>

namespace {

const std::string kPage = "corvane://app.corvane/index.html";

// Every reserved character, including "%", is escaped, so the text can never add a parameter or a
// fragment. Empty or whitespace-only text leaves the address unchanged.
TEST(IncomingText, TravelsPercentEncodedInThePageAddress) {
  const std::pair<std::string, std::string> cases[] = {
      {"SU 123 456", "?q=SU%20123%20456"},
      {"corvanemaps:?q=Avebury", "?q=corvanemaps%3A%3Fq%3DAvebury"},
      {"a&q=b#c", "?q=a%26q%3Db%23c"},  // cannot add a parameter or a fragment
      {"'); alert(1); //", "?q=%27%29%3B%20alert%281%29%3B%20%2F%2F"},
      {"</script>\"", "?q=%3C%2Fscript%3E%22"},
      {"100%", "?q=100%25"},
      {"Ærø", "?q=%C3%86r%C3%B8"},
      {"line\nbreak", "?q=line%0Abreak"},
      {"", ""},
      {" \t\n", ""},
  };
  for (const auto& [text, query] : cases)
    EXPECT_EQ(corvane::pageUrlWithIncomingText(kPage, text), kPage + query) << text;
}

// kMaxIncomingTextBytes minus one "a" bytes plus a two-byte é would pass the limit by one byte, so
// the whole é is dropped rather than half of it.
TEST(IncomingText, LongTextIsCutOnACharacterBoundary) {
  std::string text(corvane::kMaxIncomingTextBytes - 1, 'a');
  text += "\xC3\xA9\xC3\xA9";  // é straddles the limit
  const std::string url = corvane::pageUrlWithIncomingText(kPage, text);
  EXPECT_EQ(url, kPage + "?q=" + std::string(corvane::kMaxIncomingTextBytes - 1, 'a'));
}

}  // namespace
