#include "quorvel/text/unicode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::text {
namespace {

TEST(FoldAscii, DecomposesDropsMarksAndLowerCases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Ærø", "ærø"},                 // no canonical decomposition: æ and ø stay
      {"ΟΔΟΣ", "οδος"},               // final sigma at the end of a word
      {"ΟΔΟΣ ΟΔΟΣ", "οδος οδος"},
      {"Straße", "straße"},           // ß stays
      {"Łódź", "łodz"},
      {"René", "rene"},               // NFC input
      {"Rene\xCC\x81", "rene"},       // NFD input
      {"ÇA Ŀ Đ", "ca ŀ đ"},
      {"Ｒéné", "ｒene"},              // canonical only: the full-width letter stays full-width
      {"Dr. JAN", "dr. jan"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fold_ascii(c.in), c.out) << c.in;
}

TEST(Unicode, CaseMappingsAreFull) {
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(to_lower("ΟΔΟΣ"), "οδος");
  EXPECT_EQ(to_lower("İ"), "i\xCC\x87");  // root locale: dotted capital I
  EXPECT_EQ(to_upper("ﬁx"), "FIX");
  EXPECT_EQ(to_lower("ABC"), "abc");
}

TEST(Unicode, NormalisationForms) {
  const std::string composed = "é";
  const std::string decomposed = "e\xCC\x81";
  EXPECT_EQ(nfd(composed), decomposed);
  EXPECT_EQ(nfc(decomposed), composed);
  EXPECT_EQ(nfkc("ﬁ²"), "fi2");
  EXPECT_EQ(nfkd("ﬁé"), "fi" + decomposed);
  EXPECT_EQ(nfc("plain"), "plain");
  // Invalid bytes come back as U+FFFD.
  EXPECT_EQ(nfc("a\xFF" "b"), "a\uFFFDb");
}

TEST(Unicode, Properties) {
  struct Case {
    char32_t cp;
    bool alpha, space, numeric, digit, upper, lower, mark, punct, control, word;
  } cases[] = {
      //           alpha  space  num    digit  upper  lower  mark   punct  ctrl   word
      {U'A',       true,  false, false, false, true,  false, false, false, false, true},
      {U'é',       true,  false, false, false, false, true,  false, false, false, true},
      {0x0301,     false, false, false, false, false, false, true,  false, false, true},   // combining acute
      {U'²',       false, false, true,  false, false, false, false, false, false, false},
      {U'٣',       false, false, true,  true,  false, false, false, false, false, true},
      {U'Ⅻ',       true,  false, true,  false, true,  false, false, false, false, true},   // Nl, Other_Uppercase
      {0x00A0,     false, true,  false, false, false, false, false, false, false, false},
      {0x180E,     false, false, false, false, false, false, false, false, false, false},
      {U'\n',      false, true,  false, false, false, false, false, false, true,  false},
      {U'_',       false, false, false, false, false, false, false, true,  false, true},
      {0x200D,     false, false, false, false, false, false, false, false, false, true},
      {U'-',       false, false, false, false, false, false, false, true,  false, false},
      {0x110000,   false, false, false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(is_alphabetic(c.cp), c.alpha);
    EXPECT_EQ(is_white_space(c.cp), c.space);
    EXPECT_EQ(is_numeric(c.cp), c.numeric);
    EXPECT_EQ(is_decimal_digit(c.cp), c.digit);
    EXPECT_EQ(is_uppercase(c.cp), c.upper);
    EXPECT_EQ(is_lowercase(c.cp), c.lower);
    EXPECT_EQ(is_mark(c.cp), c.mark);
    EXPECT_EQ(is_punctuation(c.cp), c.punct);
    EXPECT_EQ(is_control(c.cp), c.control);
    EXPECT_EQ(is_word_char(c.cp), c.word);
  }
  EXPECT_EQ(simple_lower(U'É'), U'é');
  EXPECT_EQ(simple_upper(U'ß'), U'ß');  // only the full mapping makes SS
  EXPECT_EQ(simple_upper(U'ς'), U'Σ');
}

TEST(Graphemes, ClustersAndByteOffsets) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t count;
  } cases[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"CR LF is one cluster", "a\r\nb", 3},
      {"combining marks", "e\xCC\x81\xCC\xA7x", 2},
      {"emoji ZWJ sequence", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
      {"flag", "\U0001F1E7\U0001F1EA!", 2},
      {"Hangul jamo", "\u1100\u1161\u11A8", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(grapheme_count(c.text), c.count) << c.what;

  const std::string text = "e\xCC\x81" "a\U0001F1E7\U0001F1EA";
  EXPECT_EQ(grapheme_boundaries(text), (std::vector<std::size_t>{0, 3, 4, 12}));
  EXPECT_EQ(grapheme_boundaries(""), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace quorvel::text
