/*
 * Allocates owned images, wraps a caller's RGBA bytes as a view and turns images by quarter turns.
 * Turning reads through a borrowed view and writes a new packed image, so the source is never
 * modified.
 */
#include "quorvel/image/image.hpp"

#include <quorvel/base/panic.hpp>

namespace quorvel::image {

Image::Image(int width, int height, int channels)
    : width_(width), height_(height), channels_(channels),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
              static_cast<std::size_t>(channels)) {}

std::expected<ImageView, std::string> wrap_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                std::uint32_t height) {
  const std::uint64_t needed = std::uint64_t{width} * height * 4;  // cannot overflow 64 bits
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return std::unexpected(std::string("image size out of range"));
  }
  if (rgba.size() < needed) return std::unexpected(std::string("pixel buffer too small for the image size"));
  // Borrows the caller's bytes, so they must outlive the view. The stride is at most 32767 × 4 =
  // 131068, which fits an int.
  return ImageView{rgba.data(), static_cast<int>(width), static_cast<int>(height), 4, static_cast<int>(width) * 4};
}

Image rotate_clockwise(const ImageView& src, unsigned degrees) {
  if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) {
    panic("rotate_clockwise: only quarter turns are supported");
  }
  const bool swap = degrees == 90 || degrees == 270;
  const int w = src.width, h = src.height, c = src.channels;
  Image out(swap ? h : w, swap ? w : h, c);
  const int out_stride = out.stride();
  for (int y = 0; y < h; ++y) {
    // Steps by the source's own stride, which may include padding; the output rows are packed.
    const std::uint8_t* row = src.data + static_cast<std::size_t>(y) * src.stride;
    for (int x = 0; x < w; ++x) {
      int ox = x, oy = y;
      switch (degrees) {
        // In a 3 × 2 image the top right pixel (2, 0) goes to (1, 2), the bottom right of the 2 ×
        // 3 result.
        case 90: ox = h - 1 - y; oy = x; break;
        case 180: ox = w - 1 - x; oy = h - 1 - y; break;
        case 270: ox = y; oy = w - 1 - x; break;
        default: break;
      }
      std::uint8_t* dst = out.data() + static_cast<std::size_t>(oy) * out_stride + static_cast<std::size_t>(ox) * c;
      for (int k = 0; k < c; ++k) dst[k] = row[static_cast<std::size_t>(x) * c + k];
    }
  }
  return out;
}

}  // namespace quorvel::image
