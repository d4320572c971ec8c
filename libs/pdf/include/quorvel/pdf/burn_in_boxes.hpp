// The geometry of burn-in: the resolution rule, the page's pixel size, the
// boxes found from stored OCR words, and the painting of opaque boxes into
// a rendered page. Pure functions, shared by burn-in and its tests.
#pragma once

#include <quorvel/ocr/coords.hpp>
#include <quorvel/ocr/records.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel::pdf::burn_in {

inline constexpr std::uint16_t kMinDpi = 150;
inline constexpr std::uint16_t kMaxDpi = 300;
inline constexpr std::uint32_t kBoxPaddingPx = 2;

// The requested resolution limited to 150...300 dpi.
std::uint16_t effective_dpi(std::uint16_t dpi) noexcept;

struct PixelSize {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// max(1, round(max(side, 1) * dpi / 72)) for each side, halves away from
// zero; the scale is computed in single precision. A NaN side counts as 1.
PixelSize page_pixel_size(float width_pt, float height_pt, std::uint16_t dpi) noexcept;

// Boxes of the stored words (OCR or text layer) that spell the normalised
// term: consecutive runs of words matching its words in order, or, when no
// run matches, every word matching any of its words. A stored word matches
// a term word when it equals it lower-cased, or does once its leading and
// trailing punctuation are trimmed, or (term words of 4 characters or more)
// contains it.
std::vector<ocr::NormBox> find_ocr_word_boxes(std::string_view norm, std::span<const ocr::OcrWord> words);

// Paints every box opaque black, grown by 2 pixels on each side and clipped
// to the page. `rgba` holds size.width x size.height pixels.
void paint_boxes(std::span<std::uint8_t> rgba, PixelSize size, std::span<const ocr::NormBox> boxes);

}  // namespace quorvel::pdf::burn_in
