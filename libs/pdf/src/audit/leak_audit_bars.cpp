#include "leak_audit_bars.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quorvel::pdf::audit {
namespace {

// Glyph strokes cover well under half of a word's box, even in bold type;
// a bar covers all of it.
constexpr double kBarShare = 0.7;
constexpr int kDark = 96;  // mean of the colour channels below this is ink
// What a bar reads as: a black box, not a letter. A blank would let a
// label's capture run on into the next line ("Patient:" then the next
// line's label taken for the name).
constexpr std::string_view kBlackBox = "\u2588";

int to_pixel(float fraction, int size) {
  const double v = std::floor(static_cast<double>(fraction) * size);
  return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(size)));
}

}  // namespace

bool lies_on_bar(const ocr::NormBox& box, const image::ImageView& pixels) {
  if (pixels.data == nullptr || pixels.channels < 1) return false;
  const int x0 = to_pixel(box.x, pixels.width);
  const int x1 = to_pixel(box.x + box.width, pixels.width);
  const int y0 = to_pixel(box.y, pixels.height);
  const int y1 = to_pixel(box.y + box.height, pixels.height);
  if (x1 <= x0 || y1 <= y0) return false;
  const int colours = std::min(pixels.channels, 3);
  std::uint64_t dark = 0;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = pixels.data + static_cast<std::ptrdiff_t>(y) * pixels.stride;
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* px = row + static_cast<std::ptrdiff_t>(x) * pixels.channels;
      int sum = 0;
      for (int c = 0; c < colours; ++c) sum += px[c];
      if (sum < kDark * colours) ++dark;
    }
  }
  const auto area = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
  return static_cast<double>(dark) >= kBarShare * static_cast<double>(area);
}

std::string text_without_bar_readings(const ocr::OcrDocument& recognised, const image::ImageView& pixels) {
  const std::string& text = recognised.combined_text;
  std::string out;
  out.reserve(text.size());
  std::size_t cursor = 0;  // words come in reading order, as the text does
  for (const ocr::OcrPage& page : recognised.pages) {
    for (const ocr::OcrWord& word : page.words) {
      if (word.text.empty()) continue;
      const std::size_t at = text.find(word.text, cursor);
      if (at == std::string::npos) continue;
      if (!lies_on_bar(word.bbox, pixels)) continue;
      out.append(text, cursor, at - cursor);
      out += kBlackBox;
      cursor = at + word.text.size();
    }
  }
  out.append(text, cursor);
  return out;
}

}  // namespace quorvel::pdf::audit
