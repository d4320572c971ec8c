// A decoded or rendered page image, 8 bits per channel, rows top to bottom.
// Its pixels are a document's content: zeroed before the memory goes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvel_ocr {

// Largest image we decode or render: 2^26 pixels (an A0 page at 200 dpi),
// at most 32767 pixels a side (Cairo's limit). Checked against declared
// sizes before any pixel memory is allocated.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;
inline constexpr std::uint64_t kMaxSide = 32767;

inline bool acceptable_size(std::uint64_t width, std::uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

// Pixels the engine reads: `channels` bytes a pixel in R, G, B(, A) order.
struct ImageView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int channels = 0;
  int stride = 0;
};

class Bitmap {
 public:
  Bitmap(int width, int height, int channels)
      : width_(width), height_(height), channels_(channels),
        pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                static_cast<std::size_t>(channels)) {}
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  Bitmap(Bitmap&&) = default;
  Bitmap& operator=(Bitmap&&) = default;
  ~Bitmap() { wipe(pixels_); }

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] int channels() const { return channels_; }  // 1 grey, 3 RGB, 4 RGBA
  [[nodiscard]] int stride() const { return width_ * channels_; }
  [[nodiscard]] std::uint8_t* data() { return pixels_.data(); }
  [[nodiscard]] const std::uint8_t* data() const { return pixels_.data(); }
  [[nodiscard]] ImageView view() const { return {data(), width_, height_, channels_, stride()}; }

  static void wipe(std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
  }

 private:
  int width_;
  int height_;
  int channels_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace quorvel_ocr
