#include "quorvel/text/unicode.hpp"

#include "quorvel/text/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

// fold_ascii folds character by character where it can; the whole-text
// rule is the reference. Each character is checked between neighbours that
// could interact with it (a letter before, marks and letters after).
TEST(FoldAscii, CharacterByCharacterEqualsTheWholeTextRule) {
  std::string text;
  const auto check = [&](char32_t cp) {
    text = "Xa";
    append_utf8(text, cp);
    text += "\xCC\x81" "B\xC3\x89";
    EXPECT_EQ(fold_ascii(text), detail::fold_ascii_whole_text(text)) << "U+" << std::hex << std::uppercase
                                                                      << static_cast<std::uint32_t>(cp);
  };
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp < 0xD800 || cp > 0xDFFF) check(cp);
  }
  for (char32_t cp = 0x10000; cp <= 0x10FFFF; cp += 37) check(cp);
  for (char32_t cp = 0x1D400; cp < 0x1D800; ++cp) check(cp);  // mathematical letters
  for (char32_t cp = 0x10400; cp < 0x10450; ++cp) check(cp);  // Deseret: cased, outside the BMP
}

TEST(FoldAscii, MixedTextsEqualTheWholeTextRule) {
  // Pieces that test the shortcut's limits: final and medial sigma, marks on
  // ASCII and non-ASCII bases, dotted capital I, Hangul, supplementary
  // letters, case-ignorable punctuation, and invalid bytes.
  const std::vector<std::string> pieces = {
      "A",      "z",        " ",        ".",          "'",          "\n",       "\xCE\xA3", "\xCE\x91",
      "\xCC\x81", "\xCC\xA7", "\xC3\x89", "\xC4\xB0", "\xE1\xBA\xBE", "\xEA\xB0\x80", "\xE2\x80\x99",
      "\xF0\x90\x90\x80", "\xC3",  "\x80",     "\xEF\xBC\xB2", "\xC2\xB7", "\xD0\x96", "\xE1\xBE\x88",
  };
  std::mt19937 random(20260101);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 12);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
    ASSERT_EQ(fold_ascii(text), detail::fold_ascii_whole_text(text)) << text;
  }
  // A long mostly-ASCII text with accented letters scattered through it.
  std::string long_text;
  for (int i = 0; i < 2000; ++i) long_text += "Le Patient \xC3\x89LOI\xCC\x88SE Na\xC3\xAFve d\xE2\x80\x99ici, ";
  EXPECT_EQ(fold_ascii(long_text), detail::fold_ascii_whole_text(long_text));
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
