// JPEG through the TurboJPEG API.
#include "quorvel/image/image.hpp"

#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace quorvel::image {
namespace {

// TurboJPEG turns no CMYK into RGB. Its CMYK samples are stored inverted, as
// Adobe's are (255 is no ink), so each channel times the key gives the RGB
// value, the plain conversion without a colour profile.
std::expected<Image, std::string> decode_cmyk(tjhandle handle, std::span<const std::uint8_t> data, int width,
                                              int height) {
  Image cmyk(width, height, 4);
  if (tjDecompress2(handle, const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()),
                    cmyk.data(), width, cmyk.stride(), height, TJPF_CMYK, TJFLAG_STOPONWARNING) != 0) {
    return std::unexpected(std::string("damaged JPEG data"));
  }
  Image rgb(width, height, 3);
  const std::uint8_t* in = cmyk.data();
  std::uint8_t* out = rgb.data();
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
    const unsigned k = in[4 * i + 3];
    for (int c = 0; c < 3; ++c) out[3 * i + c] = static_cast<std::uint8_t>((in[4 * i + c] * k + 127) / 255);
  }
  return rgb;
}

}  // namespace

bool looks_like_jpeg(std::span<const std::uint8_t> data) noexcept {
  return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::expected<Image, std::string> decode_jpeg(std::span<const std::uint8_t> data) {
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  if (!handle) return std::unexpected(std::string("JPEG decoder unavailable"));
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* bytes = const_cast<unsigned char*>(data.data());  // TurboJPEG 2.1 takes non-const input
  const auto size = static_cast<unsigned long>(data.size());
  if (tjDecompressHeader3(handle.get(), bytes, size, &width, &height, &subsampling, &colorspace) != 0) {
    return std::unexpected(std::string("not a readable JPEG"));
  }
  if (width <= 0 || height <= 0 || !acceptable_size(width, height)) {
    return std::unexpected(std::string("JPEG too large"));
  }
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) return decode_cmyk(handle.get(), data, width, height);
  const bool grey = colorspace == TJCS_GRAY;
  Image out(width, height, grey ? 1 : 3);
  // A warning (a truncated or damaged stream) leaves part of the image
  // undecoded: that is a failure, not a picture to use.
  if (tjDecompress2(handle.get(), bytes, size, out.data(), width, out.stride(), height, grey ? TJPF_GRAY : TJPF_RGB,
                    TJFLAG_STOPONWARNING) != 0) {
    return std::unexpected(std::string("damaged JPEG data"));
  }
  return out;
}

}  // namespace quorvel::image
