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
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::pdf::extract {

inline constexpr std::size_t kOutlineCurves = 48;
// Words of at least this many letters and digits are compared.
inline constexpr std::size_t kCompareWordLength = 4;
// Fewer compared words than this decide nothing.
inline constexpr std::size_t kMinComparedWords = 3;
inline constexpr std::size_t kSampleWords = 16;

// Bézier segments of the filled paths among the objects and inside their
// forms (to the same depth as the image search).
std::size_t filled_curve_segments(const PageObjects& objects, unsigned depth);

// True when more than 60% of the recognised words (of kCompareWordLength
// letters and digits or more, accents and case ignored) are not in the
// layer text, and at least kMinComparedWords were compared.
bool layer_disagrees(std::string_view layer_text, std::string_view recognised_text);

struct SampleWord {
  ocr::NormBox box;
  std::string text;
  std::size_t font = 0;  // the same number for words of the same font
};

// Up to kSampleWords layer words long enough to compare, taken in turn from
// each font (a map can be broken for one font only: the bold one of the
// names) and spread evenly over that font's words. `fonts` holds each
// word's font name, or is empty when fonts are not known.
std::vector<SampleWord> sample_words(std::span<const ocr::OcrWord> layer_words, std::span<const std::string> fonts);

// True when, over all samples or over the samples of one font, more than
// 60% of the words whose crop recognition read something are not what it
// read; at least kMinComparedWords samples (2 for one font) must have been
// read. `region_texts[i]` is what was read in sample i's crop.
bool sample_disagrees(std::span<const SampleWord> samples, std::span<const std::string> region_texts);

}  // namespace quorvel::pdf::extract
