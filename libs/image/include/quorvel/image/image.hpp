// Images in memory: decoding PNG, JPEG and TIFF over the reference codecs,
// PNG encoding, wrapping a rendered RGBA buffer, and quarter turns. Shared by
// the OCR sidecar (decoding its input), PDF extraction and burn-in (encoding
// rendered pages) and the leak audit (turning pages for a second OCR look).
//
//   auto png = quorvel::image::encode_png(view);           // WipedBuffer or error text
//   auto img = quorvel::image::decode_png_rgba(png->bytes());
//   quorvel::image::Image turned = quorvel::image::rotate_clockwise(img->view(), 270);
//
// Pixels are a document's content: every Image and every encoded buffer is
// zeroed before its memory goes back. Declared sizes are checked against
// kMaxPixels / kMaxSide before any pixel memory is allocated, so a hostile
// header cannot make us allocate gigabytes. Error texts never hold pixels.
#pragma once

#include <quorvel/base/wiped_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace quorvel::image {

// Largest image we decode: 2^26 pixels (an A0 page at 200 dpi), at most
// 32767 pixels a side (Cairo's limit).
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;
inline constexpr std::uint64_t kMaxSide = 32767;

[[nodiscard]] inline bool acceptable_size(std::uint64_t width, std::uint64_t height) noexcept {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// Borrowed pixels, 8 bits a channel, rows top to bottom, `stride` bytes a row.
// channels: 1 grey, 3 RGB, 4 RGBA.
struct ImageView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int channels = 0;
  int stride = 0;
};

// Owned pixels, rows packed (stride = width × channels), zeroed on release.
class Image {
 public:
  // Zero-filled. The caller keeps width × height within the limits above.
  Image(int width, int height, int channels);

  [[nodiscard]] int width() const noexcept { return width_; }
  [[nodiscard]] int height() const noexcept { return height_; }
  [[nodiscard]] int channels() const noexcept { return channels_; }
  [[nodiscard]] int stride() const noexcept { return width_ * channels_; }
  [[nodiscard]] std::uint8_t* data() noexcept { return reinterpret_cast<std::uint8_t*>(pixels_.data()); }
  [[nodiscard]] const std::uint8_t* data() const noexcept {
    return reinterpret_cast<const std::uint8_t*>(pixels_.data());
  }
  [[nodiscard]] std::size_t size_bytes() const noexcept { return pixels_.size(); }
  [[nodiscard]] ImageView view() const noexcept { return {data(), width_, height_, channels_, stride()}; }

 private:
  int width_;
  int height_;
  int channels_;
  WipedBuffer pixels_;
};

// The first image of a file in memory, alpha composed onto white: grey
// images as 1 channel, everything else as RGB. The error text names the
// failure (not a format we decode, damaged data, size beyond the limits).
std::expected<Image, std::string> decode_png(std::span<const std::uint8_t> data);
std::expected<Image, std::string> decode_jpeg(std::span<const std::uint8_t> data);
std::expected<Image, std::string> decode_tiff(std::span<const std::uint8_t> data);
// The pages of a TIFF (a scan of several pages keeps one image a page), in
// file order and one at a time, so that only the page being worked on is
// held decoded.
//
//   auto pages = TiffPages::open(bytes, 1000);
//   if (pages->count() > 1000) return too_many_pages();
//   for (std::size_t i = 0; i < pages->count(); ++i) use(pages->decode_next());
class TiffPages {
 public:
  // Fails when the data is no readable TIFF ("not a readable TIFF"). Pages
  // are counted up to one past `max_pages`: a count above it means "more".
  static std::expected<TiffPages, std::string> open(std::span<const std::uint8_t> data, std::size_t max_pages);
  TiffPages(TiffPages&&) noexcept;
  TiffPages& operator=(TiffPages&&) noexcept;
  ~TiffPages();

  [[nodiscard]] std::size_t count() const noexcept;
  // The next page's image, first page first; each page is checked like
  // decode_tiff's. The data passed to open must outlive this object.
  std::expected<Image, std::string> decode_next();

 private:
  struct State;
  explicit TiffPages(std::unique_ptr<State> state) noexcept;
  std::unique_ptr<State> state_;
};

// By signature: PNG, JPEG or TIFF; anything else is "unsupported image format".
std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> data);
[[nodiscard]] bool looks_like_png(std::span<const std::uint8_t> data) noexcept;
[[nodiscard]] bool looks_like_jpeg(std::span<const std::uint8_t> data) noexcept;
[[nodiscard]] bool looks_like_tiff(std::span<const std::uint8_t> data) noexcept;

// A PNG as RGBA exactly as stored (alpha kept, not composed), 4 channels.
std::expected<Image, std::string> decode_png_rgba(std::span<const std::uint8_t> data);

// PNG, 8 bits a channel, colour type from `channels` (grey, RGB or RGBA),
// libpng's default settings. The buffer is wiped on failure.
std::expected<WipedBuffer, std::string> encode_png(const ImageView& image);

// The first width × height × 4 bytes of `rgba` as an RGBA image. Fails when
// the size overflows or the buffer is shorter than that.
std::expected<ImageView, std::string> wrap_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                std::uint32_t height);

// The image turned clockwise by 90, 180 or 270 degrees (0 gives a copy;
// other values are a programming error).
Image rotate_clockwise(const ImageView& image, unsigned degrees);

}  // namespace quorvel::image
