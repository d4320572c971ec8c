// When a page's text layer cannot be taken for what the page shows.
//
// - Text drawn as filled glyph outlines (vector paths) is on the page but in
//   no text layer. Such pages fill many curved paths, so a page whose
//   filled paths hold at least kOutlineCurves Bézier segments is
//   recognised (a vector logo is recognised too: that costs time, not
//   safety).
// - A layer whose characters are not the glyphs drawn (a broken /ToUnicode
//   map reads "Pbaprear" where the page shows "Concerne") is found by
//   recognition: when most of the words recognition reads are absent from
//   the layer, the layer is not trusted. Digital pages are checked on a
//   sample of their words, cut out and read on one region sheet.
#pragma once

#include "quorvel/pdf/pdfium.hpp"

#include <quorvel/ocr/records.hpp>

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel::pdf::extract {

inline constexpr std::size_t kOutlineCurves = 48;
// Words of at least this many letters and digits are compared.
inline constexpr std::size_t kCompareWordLength = 4;
// Fewer compared words than this decide nothing.
inline constexpr std::size_t kMinComparedWords = 3;
inline constexpr std::size_t kSampleWords = 12;

// Bézier segments of the filled paths among the objects and inside their
// forms (to the same depth as the image search).
std::size_t filled_curve_segments(const PageObjects& objects, unsigned depth);

// True when more than 60% of the recognised words (of kCompareWordLength
// letters and digits or more, accents and case ignored) are not in the
// layer text, and at least kMinComparedWords were compared.
bool layer_disagrees(std::string_view layer_text, std::string_view recognised_text);

// Up to kSampleWords boxes of layer words long enough to compare, spread
// evenly over the page's words.
std::vector<ocr::NormBox> sample_word_boxes(std::span<const ocr::OcrWord> layer_words);

}  // namespace quorvel::pdf::extract
