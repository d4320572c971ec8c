// PNG through libpng's simplified API.
#include "quorvel/image/image.hpp"

#include <png.h>

#include <cstring>

namespace quorvel::image {
namespace {

struct PngImage {
  png_image image;
  PngImage() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  ~PngImage() { png_image_free(&image); }
};

std::string png_message(const png_image& image, const char* fallback) {
  return image.message[0] ? std::string(image.message) : std::string(fallback);
}

}  // namespace

bool looks_like_png(std::span<const std::uint8_t> data) noexcept {
  static constexpr unsigned char kMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return data.size() >= sizeof kMagic && std::memcmp(data.data(), kMagic, sizeof kMagic) == 0;
}

std::expected<Image, std::string> decode_png(std::span<const std::uint8_t> data) {
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, data.data(), data.size())) {
    return std::unexpected(png_message(png.image, "not a readable PNG"));
  }
  if (!acceptable_size(png.image.width, png.image.height)) return std::unexpected(std::string("PNG too large"));
  // libpng reads 16-bit samples without gamma information as linear light;
  // writers mean them as sRGB like 8-bit ones, and read as linear, dark text
  // turns pale. A gAMA or sRGB chunk still decides where there is one.
  png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  const bool grey = (png.image.format & PNG_FORMAT_FLAG_COLOR) == 0;
  png.image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;  // alpha composed onto white
  Image out(static_cast<int>(png.image.width), static_cast<int>(png.image.height), grey ? 1 : 3);
  const png_color white{255, 255, 255};
  if (!png_image_finish_read(&png.image, &white, out.data(), out.stride(), nullptr)) {
    return std::unexpected(png_message(png.image, "damaged PNG data"));
  }
  return out;
}

std::expected<Image, std::string> decode_png_rgba(std::span<const std::uint8_t> data) {
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, data.data(), data.size())) {
    return std::unexpected(png_message(png.image, "not a readable PNG"));
  }
  if (!acceptable_size(png.image.width, png.image.height)) return std::unexpected(std::string("PNG too large"));
  png.image.format = PNG_FORMAT_RGBA;
  Image out(static_cast<int>(png.image.width), static_cast<int>(png.image.height), 4);
  if (!png_image_finish_read(&png.image, nullptr, out.data(), out.stride(), nullptr)) {
    return std::unexpected(png_message(png.image, "damaged PNG data"));
  }
  return out;
}

std::expected<WipedBuffer, std::string> encode_png(const ImageView& view) {
  if (view.width <= 0 || view.height <= 0 || !view.data) return std::unexpected(std::string("empty image"));
  png_uint_32 format = 0;
  switch (view.channels) {
    case 1: format = PNG_FORMAT_GRAY; break;
    case 3: format = PNG_FORMAT_RGB; break;
    case 4: format = PNG_FORMAT_RGBA; break;
    default: return std::unexpected(std::string("unsupported channel count"));
  }
  PngImage png;
  png.image.width = static_cast<png_uint_32>(view.width);
  png.image.height = static_cast<png_uint_32>(view.height);
  png.image.format = format;
  // One pass into a buffer of libpng's worst-case size, so the encoded page
  // never sits in a buffer that grows and leaves copies behind.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png.image);
  WipedBuffer out(static_cast<std::size_t>(size));
  if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, view.data, view.stride, nullptr)) {
    out.wipe();
    return std::unexpected(png_message(png.image, "PNG encoding failed"));
  }
  out.resize(static_cast<std::size_t>(size));
  return out;
}

}  // namespace quorvel::image
