/*
 * Turns RGBA pixels into opaque, contrast-stretched grey in place, through a lookup table built
 * once on first use. A buffer too small for the given size and stride is left untouched.
 */
#include "recognition_image.hpp"

#include <algorithm>
#include <array>

namespace quorvel::pdf::extract {
namespace {

std::array<std::uint8_t, 256> level_table() {
  std::array<std::uint8_t, 256> table{};
  for (int l = 0; l < 256; ++l) {
    // Level 170 gives 30 * 255 / 95 = 80; level 100 gives a negative value, clamped to 0.
    const int v = (l - kInkLevel) * 255 / (kPaperLevel - kInkLevel);
    table[static_cast<std::size_t>(l)] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  }
  return table;
}

}  // namespace

void normalise_for_recognition(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                               std::size_t stride) {
  static const std::array<std::uint8_t, 256> table = level_table();
  if (stride < std::size_t{width} * 4 || rgba.size() < stride * height) return;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* p = rgba.data() + stride * y;
    for (std::uint32_t x = 0; x < width; ++x, p += 4) {
      // Rec. 601 weights in integers: (299 R + 587 G + 114 B) / 1000.
      const unsigned luma = (299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u;
      // The weights add up to 1000, so white gives exactly 255, the table's last index.
      const std::uint8_t v = table[std::min(luma, 255u)];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
}

}  // namespace quorvel::pdf::extract
