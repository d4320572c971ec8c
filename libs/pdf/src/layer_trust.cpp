/*
 * Measures how much of a page is filled curves and how far its text layer departs from recognised
 * text, and picks boxes of layer words for a spot check. Text is compared only after both sides
 * are reduced to bare letters and digits. Each function works from its arguments alone, so they
 * can be called in any order.
 */
#include "layer_trust.hpp"

#include "quorvel/pdf/extract.hpp"

#include <quorvel/pdf/needles.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

namespace quorvel::pdf::extract {
namespace {

// Letters and digits only, accents dropped, lower case.
std::string comparable(std::string_view text) { return normalize_alnum_lower(text::fold_ascii(text)); }

}  // namespace

std::size_t filled_curve_segments(const PageObjects& objects, unsigned depth) {
  // An unreadable or too deeply nested form adds nothing, and the depth limit also bounds the
  // recursion.
  if (depth > kMaxFormDepth || !objects.readable()) return 0;
  std::size_t curves = 0;
  const std::size_t n = objects.size();
  for (std::size_t i = 0; i < n; ++i) {
    const PageObject object = objects[i];
    switch (object.type()) {
      case PageObjectType::Path:
        if (object.is_filled()) curves += object.bezier_segments();
        break;
      case PageObjectType::Form: curves += filled_curve_segments(object.form_objects(), depth + 1); break;
      default: break;
    }
  }
  return curves;
}

bool layer_disagrees(std::string_view layer_text, std::string_view recognised_text) {
  const std::string layer = comparable(layer_text);
  std::size_t compared = 0, absent = 0;
  for (const std::string_view word : text::split_white_space(recognised_text)) {
    const std::string w = comparable(word);
    if (text::char_count(w) < kCompareWordLength) continue;
    ++compared;
    // The reduced layer has no blanks, so a match may run across the layer's own word breaks.
    if (layer.find(w) == std::string::npos) ++absent;
  }
  return compared >= kMinComparedWords && absent * 10 > compared * 6;
}

std::vector<ocr::NormBox> sample_word_boxes(std::span<const ocr::OcrWord> layer_words) {
  std::vector<const ocr::OcrWord*> candidates;
  for (const ocr::OcrWord& w : layer_words) {
    if (text::char_count(comparable(w.text)) >= kCompareWordLength) candidates.push_back(&w);
  }
  std::vector<ocr::NormBox> boxes;
  if (candidates.empty()) return boxes;
  const std::size_t take = std::min(kSampleWords, candidates.size());
  // Even steps through the candidates: 30 of them with 12 taken start at 0, 2, 5, 7 and end at 27.
  // With 12 or fewer, each is taken once.
  for (std::size_t i = 0; i < take; ++i) boxes.push_back(candidates[i * candidates.size() / take]->bbox);
  return boxes;
}

}  // namespace quorvel::pdf::extract
