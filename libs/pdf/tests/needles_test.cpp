/*
 * Pins how search terms become needles, how text is normalised for comparison, and where a needle
 * is found. build_needles keeps several spellings of each term and sets the whole_word flag for
 * two-character terms; find_needle takes such a flag and then refuses hits inside longer words.
 */
#include "quorvel/pdf/needles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::pdf {
namespace {

TEST(BuildNeedles, TrimsDropsShortTermsAndKeepsOrderAndDuplicates) {
  // Six terms give four needles: the single "x" and the term made of blanks drop out, while the
  // repeated name stays.
  const std::vector<std::string> terms = {"  Jan  Peeters\t", "x", " \u00a0", "JD", "Jan  Peeters", "\u00c9L"};
  const auto needles = build_needles(terms);
  ASSERT_EQ(needles.size(), 4u);
  EXPECT_EQ(needles[0].text, "Jan  Peeters");
  EXPECT_EQ(needles[0].lower, "jan  peeters");
  EXPECT_EQ(needles[0].norm, "jan peeters");
  EXPECT_EQ(needles[0].alnum, "janpeeters");
  EXPECT_FALSE(needles[0].whole_word);
  EXPECT_EQ(needles[1].text, "JD");
  EXPECT_TRUE(needles[1].whole_word);
  EXPECT_EQ(needles[2].text, "Jan  Peeters");
  // Two characters, three bytes: counted in characters.
  EXPECT_EQ(needles[3].lower, "\u00e9l");
  EXPECT_TRUE(needles[3].whole_word);
}

TEST(NeedleText, NormalisationHelpers) {
  EXPECT_EQ(normalize_ws_lower("  Jan\u00a0\u202f DE\tVries\n"), "jan de vries");
  EXPECT_EQ(normalize_ws_lower(" \t "), "");
  EXPECT_EQ(normalize_alnum_lower("BE71 0961-2345.6769"), "be71096123456769");
  // The circled digit counts as alphanumeric and survives, while the space goes.
  EXPECT_EQ(normalize_alnum_lower("\u00c9COLE \u2460"), "\u00e9cole\u2460");
  EXPECT_EQ(trim_alnum_punct("Peeters,"), "Peeters");
  EXPECT_EQ(trim_alnum_punct("(85.07.30-033.61)"), "85.07.30-033.61");
  EXPECT_EQ(trim_alnum_punct("\u00ab\u00c9lise\u00bb"), "\u00c9lise");
  EXPECT_EQ(trim_alnum_punct(",;-"), "");
}

TEST(FindNeedle, TwoCharacterNeedlesMatchWholeWordsOnly) {
  struct Case {
    const char* haystack;
    const char* needle;
    bool whole_word;
    std::size_t expected;
  };
  constexpr auto npos = std::string_view::npos;
  // Positions are byte offsets. A rejected hit doesn't end the search: in "x7jd jd" the hit at 2
  // follows a digit, so the result is 5.
  const Case cases[] = {
      {"jd smith", "jd", true, 0},
      {"adjd", "jd", true, npos},
      {"ajdb", "jd", false, 1},
      {"signed (jd).", "jd", true, 8},
      {"jd2 jd", "jd", true, 4},
      {"\u00e9jd", "jd", true, npos},
      {"jd\u00e9", "jd", true, npos},
      {"jd_x", "jd", true, 0},  // an underscore is neither letter nor digit
      {"x7jd jd", "jd", true, 5},
      {"anything", "", false, npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_needle(c.haystack, c.needle, c.whole_word), c.expected) << c.haystack;
  }
  // Starting at 1 skips the match at 0.
  EXPECT_EQ(find_needle("jd jd", "jd", true, 1), 3u);
}

}  // namespace
}  // namespace quorvel::pdf
