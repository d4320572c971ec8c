/*
 * Runs one table of strings through trim_white_space, trimmed_range and split_white_space, so the
 * three must agree on what counts as white space and on where the kept text starts and ends.
 */
#include "quorvel/text/split.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::text {
namespace {

TEST(WhiteSpace, TrimAndSplitAtUnicodeWhiteSpace) {
  struct Case {
    std::string what, text, trimmed;
    std::vector<std::string_view> pieces;
  } cases[] = {
      {"empty", "", "", {}},
      {"only white space", " \t\n\u00A0\u3000", "", {}},
      {"ASCII blanks and line breaks", "  Jan \t Maes\r\n", "Jan \t Maes", {"Jan", "Maes"}},
      {"no-break, ideographic and narrow spaces", "\u00A0Jan\u3000Maes\u202F", "Jan\u3000Maes", {"Jan", "Maes"}},
      {"punctuation is no separator", "ECG, CT", "ECG, CT", {"ECG,", "CT"}},
      {"zero-width space is not white space", "a\u200Bb", "a\u200Bb", {"a\u200Bb"}},
      {"invalid bytes are kept as text", " \xC3 x \x80", "\xC3 x \x80", {"\xC3", "x", "\x80"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.what;
    const auto [first, last] = trimmed_range(c.text);
    EXPECT_EQ(c.text.substr(first, last - first), c.trimmed) << c.what;
    // A text with nothing to keep must report its start at the end of the text, not at 0: the
    // "only white space" case is 3 + 2 + 3 bytes, so first is 8.
    if (c.trimmed.empty()) {
      EXPECT_EQ(first, c.text.size()) << c.what;
    }
    EXPECT_EQ(split_white_space(c.text), c.pieces) << c.what;
  }
}

}  // namespace
}  // namespace quorvel::text
