/*
 * Finds where a search term stands among recognised words and blacks out those places in a
 * rendered page. The term is split into words and compared with the lower-cased OCR words, and the
 * boxes of matching words come back as fractions of the page. paint_boxes scales those fractions
 * to the pixel buffer, so the boxes do not depend on the dpi the page was rendered at. Nothing is
 * kept between calls.
 */
#include "quorvel/pdf/burn_in_boxes.hpp"

#include "quorvel/pdf/needles.hpp"

#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace quorvel::pdf::burn_in {
namespace {

// The result is at least 1 and saturates at the top, since converting an out-of-range float to an
// integer is undefined. A 612 point side at 150 dpi has scale 2.0833 and gives 1275.
std::uint32_t side_pixels(float points, float scale) noexcept {
  const float side = std::isnan(points) ? 1.0f : std::max(points, 1.0f);
  const float px = std::round(side * scale);
  if (!(px < 4294967295.0f)) return 0xFFFFFFFFu;
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(px));
}

// Lower-cased term words, trimmed of punctuation, empty ones dropped.
std::vector<std::string> term_words(std::string_view norm) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= norm.size()) {
    std::size_t end = norm.find(' ', start);
    if (end == std::string_view::npos) end = norm.size();
    const std::string_view piece = trim_alnum_punct(norm.substr(start, end - start));
    if (!piece.empty()) out.emplace_back(piece);
    start = end + 1;
  }
  return out;
}

// Both sides must already be lower case. Matching inside a longer word needs a term word of four
// characters or more: "anna" is found in "joanna", but "ann" is not.
bool word_matches(const std::string& word_lower, const std::string& term_word) {
  if (word_lower == term_word) return true;
  if (trim_alnum_punct(word_lower) == term_word) return true;
  return text::char_count(term_word) >= 4 && word_lower.find(term_word) != std::string::npos;
}

}  // namespace

std::uint16_t effective_dpi(std::uint16_t dpi) noexcept { return std::clamp(dpi, kMinDpi, kMaxDpi); }

PixelSize page_pixel_size(float width_pt, float height_pt, std::uint16_t dpi) noexcept {
  const float scale = static_cast<float>(dpi) / 72.0f;
  return {side_pixels(width_pt, scale), side_pixels(height_pt, scale)};
}

std::vector<ocr::NormBox> find_ocr_word_boxes(std::string_view norm, std::span<const ocr::OcrWord> words) {
  std::vector<ocr::NormBox> boxes;
  const std::vector<std::string> terms = term_words(norm);
  if (terms.empty()) return boxes;
  std::vector<std::string> lowered;
  lowered.reserve(words.size());
  for (const ocr::OcrWord& w : words) lowered.push_back(lower_text(w.text));

  const std::size_t k = terms.size();
  const std::size_t m = words.size();
  if (m >= k) {
    for (std::size_t s = 0; s + k <= m; ++s) {
      bool all = true;
      for (std::size_t j = 0; j < k && all; ++j) all = word_matches(lowered[s + j], terms[j]);
      if (!all) continue;
      // Runs may overlap, so the same word's box can be added more than once.
      for (std::size_t j = 0; j < k; ++j) boxes.push_back(words[s + j].bbox);
    }
  }
  // Only when no run holds the whole term in order are single words taken. For "john smith", the
  // words "Smith, John" contain no such run, yet both get boxed here.
  if (boxes.empty()) {
    for (std::size_t i = 0; i < m; ++i) {
      const bool any = std::any_of(terms.begin(), terms.end(),
                                   [&](const std::string& t) { return word_matches(lowered[i], t); });
      if (any) boxes.push_back(words[i].bbox);
    }
  }
  return boxes;
}

void paint_boxes(std::span<std::uint8_t> rgba, PixelSize size, std::span<const ocr::NormBox> boxes) {
  // Dividing the buffer size, rather than multiplying the sides, cannot overflow.
  if (rgba.size() / 4 / std::max<std::size_t>(size.width, 1) < size.height) return;
  // Single precision, like the boxes themselves.
  const auto w = static_cast<float>(size.width);
  const auto h = static_cast<float>(size.height);
  const auto pad = static_cast<float>(kBoxPaddingPx);
  for (const ocr::NormBox& b : boxes) {
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) || !std::isfinite(b.height)) continue;
    // Edges round outward before padding: on a 100 pixel wide page, x 0.105 and width 0.1 cover
    // pixels 10 to 21, plus the padding. Clamping to the page keeps the row pointer below inside
    // the buffer.
    const float left = std::max(0.0f, std::floor(b.x * w) - pad);
    const float top = std::max(0.0f, std::floor(b.y * h) - pad);
    const float right = std::min(w, std::ceil((b.x + b.width) * w) + pad);
    const float bottom = std::min(h, std::ceil((b.y + b.height) * h) + pad);
    if (left >= right || top >= bottom) continue;
    const auto x0 = static_cast<std::size_t>(left);
    const auto x1 = static_cast<std::size_t>(right);
    for (auto y = static_cast<std::size_t>(top); y < static_cast<std::size_t>(bottom); ++y) {
      std::uint8_t* row = rgba.data() + (y * size.width + x0) * 4;
      for (std::size_t x = x0; x < x1; ++x, row += 4) {
        row[0] = 0;
        row[1] = 0;
        row[2] = 0;
        row[3] = 255;
      }
    }
  }
}

}  // namespace quorvel::pdf::burn_in
