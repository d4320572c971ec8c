// The text-layer rules without a PDF: line breaks, blanks, characters
// without boxes, values that are no characters.
#include "extract/text_layer.hpp"

#include <gtest/gtest.h>

namespace quorvel::pdf::extract {
namespace {

constexpr char32_t kNoBox = U'\uE000';  // marks a character whose box queries fail

TextLayer layer(const std::u32string& chars) {
  return build_text_layer(
      chars.size(), [&](std::size_t i) { return chars[i] == kNoBox ? U'x' : chars[i]; },
      [&](std::size_t i) -> std::optional<ocr::NormBox> {
        if (chars[i] == kNoBox) return std::nullopt;
        return ocr::NormBox::clamped(0.01f * static_cast<float>(i), 0.1f, 0.01f, 0.02f);
      });
}

std::vector<std::string> word_texts(const TextLayer& l) {
  std::vector<std::string> out;
  for (const auto& w : l.words) out.push_back(w.text);
  return out;
}

TEST(TextLayer, LineBreaksBlanksAndSkippedValues) {
  struct Case {
    std::u32string chars;
    std::string text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {U"a\r\nb", "a\nb", {"a", "b"}},         // CR LF: one break, two words
      {U"a\r\rb", "a\n\nb", {"a", "b"}},       // two CRs: two breaks
      {U"a\n\nb", "a\n\nb", {"a", "b"}},
      {U"a\r\n\nb", "a\n\nb", {"a", "b"}},     // only the LF right after a CR is absorbed
      {U"ab  cd", "ab  cd", {"ab", "cd"}},     // two blanks, no empty word
      {U"a\tb\u00A0c\u3000d", "a b c d", {"a", "b", "c", "d"}},
      {std::u32string(U"a") + char32_t{0} + U"b", "ab", {"ab"}},  // 0 skipped, word goes on
      {std::u32string(U"a") + char32_t{0xD800} + U"b" + char32_t{0x110000}, "ab", {"ab"}},
      {std::u32string(U"a\r") + char32_t{0} + U"\nb", "a\nb", {"a", "b"}},  // a skipped value keeps the CR flag
  };
  for (const auto& c : cases) {
    const TextLayer l = layer(c.chars);
    EXPECT_EQ(l.text, c.text);
    EXPECT_EQ(word_texts(l), c.words) << l.text;
  }
}

TEST(TextLayer, CharactersWithoutBoxStayInTheTextOnly) {
  const std::u32string chars = {U'a', kNoBox, U'b', U' ', kNoBox, kNoBox, U' ', U'c'};
  const TextLayer l = layer(chars);
  EXPECT_EQ(l.text, "axb xx c");
  EXPECT_EQ(word_texts(l), (std::vector<std::string>{"axb", "c"}));  // "xx" had no box at all
}

TEST(TextLayer, WordBoxIsTheUnionOfItsCharacterBoxes) {
  const std::vector<ocr::NormBox> boxes = {ocr::NormBox::clamped(0.2f, 0.3f, 0.05f, 0.02f),
                                           ocr::NormBox::clamped(0.1f, 0.32f, 0.05f, 0.03f)};
  const TextLayer l = build_text_layer(
      2, [](std::size_t) { return U'w'; }, [&](std::size_t i) { return std::optional(boxes[i]); });
  ASSERT_EQ(l.words.size(), 1u);
  const auto& b = l.words[0].bbox;
  EXPECT_FLOAT_EQ(b.x, 0.1f);
  EXPECT_FLOAT_EQ(b.y, 0.3f);
  EXPECT_NEAR(b.width, 0.15f, 1e-6);
  EXPECT_NEAR(b.height, 0.05f, 1e-6);
  EXPECT_FALSE(l.words[0].confidence);
}

}  // namespace
}  // namespace quorvel::pdf::extract
