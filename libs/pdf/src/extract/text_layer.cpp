/*
 * Turns a stream of code points into running text and, in the same pass, into words with a merged
 * box and the index of their first character. White space and line breaks close the current word,
 * and the two word lists grow together so that they stay parallel.
 */
#include "text_layer.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>

namespace quorvel::pdf::extract {
namespace {

// Rejected values are skipped without ending the word or clearing a pending CR.
bool is_scalar_value(char32_t cp) { return cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

}  // namespace

TextLayer build_text_layer(std::size_t count, const std::function<char32_t(std::size_t)>& unicode,
                           const std::function<std::optional<ocr::NormBox>(std::size_t)>& box_of) {
  TextLayer out;
  std::string word;
  std::optional<ocr::NormBox> word_box;
  std::size_t word_first = 0;
  bool after_cr = false;
  auto finish_word = [&] {
    // A word for which no character had a box is left out of the list, though its characters stay
    // in the text.
    if (!word.empty() && word_box) {
      out.words.push_back(ocr::OcrWord{word, std::nullopt, *word_box});
      out.word_first_chars.push_back(word_first);
    }
    word.clear();
    word_box.reset();
  };
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t cp = unicode(i);
    if (!is_scalar_value(cp)) continue;
    if (cp == U'\r') {
      finish_word();
      out.text.push_back('\n');
      after_cr = true;
      continue;
    }
    if (cp == U'\n') {
      if (after_cr) {
        after_cr = false;  // CR LF is one line break
        continue;
      }
      finish_word();
      out.text.push_back('\n');
      continue;
    }
    after_cr = false;
    if (text::is_white_space(cp)) {
      finish_word();
      out.text.push_back(' ');  // one blank each: runs are not collapsed
      continue;
    }
    if (word.empty()) word_first = i;
    text::append_utf8(out.text, cp);
    text::append_utf8(word, cp);
    const auto box = box_of(i);
    if (!box) continue;
    if (!word_box) {
      word_box = *box;
      continue;
    }
    // Grows the box to the union of both, through edges because boxes store sizes.
    const float left = std::min(word_box->x, box->x);
    const float top = std::min(word_box->y, box->y);
    const float right = std::max(word_box->x + word_box->width, box->x + box->width);
    const float bottom = std::max(word_box->y + word_box->height, box->y + box->height);
    word_box = ocr::NormBox::clamped(left, top, right - left, bottom - top);
  }
  // The last word may have no white space after it.
  finish_word();
  return out;
}

}  // namespace quorvel::pdf::extract
