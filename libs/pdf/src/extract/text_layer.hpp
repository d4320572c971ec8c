// Reading a page's text layer into its text and word boxes: characters in
// PDFium's order (taken as reading order), line breaks and blanks kept as
// they are, words ended by white space. Pure: the characters and their boxes
// come through two callbacks, so the rules are tested without a PDF.
#pragma once

#include <quorvel/ocr/records.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::pdf::extract {

struct TextLayer {
  std::string text;
  std::vector<ocr::OcrWord> words;
  std::vector<std::size_t> word_first_chars;  // per word: the index of its first character
};

// `unicode(i)` for i < count; `box(i)` is asked only for characters that
// join a word.
TextLayer build_text_layer(std::size_t count, const std::function<char32_t(std::size_t)>& unicode,
                           const std::function<std::optional<ocr::NormBox>(std::size_t)>& box);

}  // namespace quorvel::pdf::extract
