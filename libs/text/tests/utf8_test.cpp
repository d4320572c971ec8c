/*
 * Pins down how the UTF-8 helpers treat well-formed, malformed and cut-off bytes. Decoding
 * forwards or backwards gives U+FFFD for a bad sequence, the length functions count by the same
 * replacement rule, and the boundary functions work on byte offsets.
 */
#include "quorvel/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::text {
namespace {

TEST(Utf8, DecodesValidAndReplacesInvalidSequences) {
  struct Case {
    const char* what;
    std::string bytes;
    char32_t cp;
    // Bytes consumed, which for bad input is the longest prefix that could still have become a
    // character: E2 82 before "A" takes 2 and leaves the "A", while E0 80 AF takes 1 because 80
    // cannot follow E0.
    std::size_t size;
  } cases[] = {
      {"ascii", "A", U'A', 1},
      {"two bytes", "é", U'é', 2},
      {"three bytes", "€", U'€', 3},
      {"four bytes", "\U0001F600", 0x1F600, 4},
      {"lone continuation", "\x80", 0xFFFD, 1},
      {"overlong", "\xC0\xAF", 0xFFFD, 1},
      {"overlong three", "\xE0\x80\xAF", 0xFFFD, 1},
      {"surrogate", "\xED\xA0\x80", 0xFFFD, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1},
      {"truncated: maximal prefix", "\xE2\x82" "A", 0xFFFD, 2},
      {"truncated at the end", "\xF0\x9F\x98", 0xFFFD, 3},
      {"invalid lead", "\xFF", 0xFFFD, 1},
      {"a real U+FFFD", "\xEF\xBF\xBD", 0xFFFD, 3},
  };
  for (const Case& c : cases) {
    const Decoded d = decode_utf8(c.bytes, 0);
    EXPECT_EQ(d.cp, c.cp) << c.what;
    EXPECT_EQ(d.size, c.size) << c.what;
  }
}

TEST(Utf8, DecodesBackwards) {
  // The offset passed is the exclusive end of the character: "a" ends at 1, é at 3, the emoji at 7
  // and the stray byte at 8.
  const std::string text = "a\xC3\xA9\U0001F600\x80";
  EXPECT_EQ(decode_utf8_before(text, 1).cp, U'a');
  EXPECT_EQ(decode_utf8_before(text, 3).cp, U'é');
  EXPECT_EQ(decode_utf8_before(text, 3).size, 2u);
  EXPECT_EQ(decode_utf8_before(text, 7).cp, 0x1F600u);
  EXPECT_EQ(decode_utf8_before(text, 7).size, 4u);
  EXPECT_EQ(decode_utf8_before(text, 8).cp, 0xFFFDu);  // stray continuation byte
  EXPECT_EQ(decode_utf8_before(text, 8).size, 1u);
  EXPECT_EQ(decode_utf8_before(text, 2).cp, 0xFFFDu);  // inside é
}

TEST(Utf8, AppendsAndRoundTrips) {
  std::string out;
  for (char32_t cp : {U'a', U'é', U'€', char32_t{0x1F600}, char32_t{0x10FFFF}}) append_utf8(out, cp);
  EXPECT_EQ(out, "aé€\U0001F600\U0010FFFF");
  EXPECT_TRUE(is_valid_utf8(out));
  std::string bad;
  // A surrogate and a value above U+10FFFF have no UTF-8 form, so each is written as U+FFFD and
  // the output stays valid.
  append_utf8(bad, 0xD800);
  append_utf8(bad, 0x110000);
  EXPECT_EQ(bad, "\uFFFD\uFFFD");
}

TEST(Utf8, ValidityAndBoundaries) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("plain é €"));
  EXPECT_FALSE(is_valid_utf8("a\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xED\xBF\xBF"));
  // The run lengths put the first non-ASCII byte at offsets 16, 7 and 9: right after two 8-byte
  // blocks, last in the first block, and inside the second.
  EXPECT_FALSE(is_valid_utf8(std::string(16, 'a') + "\xC3"));
  EXPECT_FALSE(is_valid_utf8(std::string(7, 'a') + "\x80" + std::string(8, 'a')));
  EXPECT_TRUE(is_valid_utf8(std::string(9, 'a') + "\xC3\xA9" + std::string(9, 'a')));

  const std::string text = "aé€";  // bytes: a | C3 A9 | E2 82 AC
  EXPECT_TRUE(is_char_boundary(text, 0));
  EXPECT_TRUE(is_char_boundary(text, 1));
  EXPECT_FALSE(is_char_boundary(text, 2));
  EXPECT_TRUE(is_char_boundary(text, 6));
  // Offset 6 is the end of the text and counts as a boundary; 7 is past it and does not, though
  // floor_char_boundary brings 99 back to 6.
  EXPECT_FALSE(is_char_boundary(text, 7));
  EXPECT_EQ(floor_char_boundary(text, 5), 3u);
  EXPECT_EQ(ceil_char_boundary(text, 4), 6u);
  EXPECT_EQ(ceil_char_boundary(text, 2), 3u);
  EXPECT_EQ(floor_char_boundary(text, 99), 6u);
}

TEST(Utf8, Lengths) {
  struct Case {
    std::string text;
    std::size_t utf16, chars;
  } cases[] = {
      {"", 0, 0},
      {"abc", 3, 3},
      {"é€", 2, 2},
      {"a\U0001F600", 3, 2},
      {"a\xFF" "b", 3, 3},
      {"\xE2\x82", 1, 1},  // one replacement for the truncated sequence
      {std::string(20, 'a') + "\U0001F600" + std::string(9, 'b'), 31, 30},  // across 8-byte blocks
      {std::string(15, 'a') + "\xC3\xA9" + std::string(8, 'b'), 24, 24},
  };
  // U+1F600 is one character but two UTF-16 units, so the 20 + 9 letter case gives 31 and 30.
  for (const Case& c : cases) {
    EXPECT_EQ(utf16_length(c.text), c.utf16) << c.text;
    EXPECT_EQ(char_count(c.text), c.chars) << c.text;
  }
}

}  // namespace
}  // namespace quorvel::text
