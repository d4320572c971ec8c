#include "image_decode.hpp"

#include <leptonica/allheaders.h>

#include <cstring>
#include <memory>

namespace quorvel_ocr {
namespace {

// Formats beyond the three above (BMP, GIF, WebP, PNM, JPEG 2000) through
// Leptonica, whose header reader gives the size before any pixel is decoded.
std::optional<Bitmap> decode_other(std::span<const std::uint8_t> data) {
  l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormapped = 0;
  if (pixReadHeaderMem(data.data(), data.size(), &format, &width, &height, &bps, &spp, &colormapped) != 0) {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0 || !acceptable_size(width, height)) return std::nullopt;
  const auto destroy = [](PIX* p) { pixDestroy(&p); };
  std::unique_ptr<PIX, decltype(destroy)> pix(pixReadMem(data.data(), data.size()), destroy);
  if (!pix) return std::nullopt;
  std::unique_ptr<PIX, decltype(destroy)> rgb(pixConvertTo32(pix.get()), destroy);
  if (!rgb || pixGetWidth(rgb.get()) != width || pixGetHeight(rgb.get()) != height) return std::nullopt;
  // Alpha (unassociated, in the low byte) is composed onto white like the
  // other formats: transparent pixels often hold black.
  const bool has_alpha = pixGetSpp(rgb.get()) == 4;
  Bitmap bitmap(width, height, 3);
  const l_uint32* words = pixGetData(rgb.get());
  const l_int32 wpl = pixGetWpl(rgb.get());
  for (l_int32 y = 0; y < height; ++y) {
    const l_uint32* row = words + static_cast<std::size_t>(y) * wpl;
    std::uint8_t* out = bitmap.data() + static_cast<std::size_t>(y) * bitmap.stride();
    for (l_int32 x = 0; x < width; ++x) {
      const std::uint32_t a = has_alpha ? (row[x] & 0xFF) : 255;
      const auto over_white = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
      };
      out[3 * x] = over_white((row[x] >> 24) & 0xFF);  // Leptonica keeps red in the high byte
      out[3 * x + 1] = over_white((row[x] >> 16) & 0xFF);
      out[3 * x + 2] = over_white((row[x] >> 8) & 0xFF);
    }
  }
  explicit_bzero(pixGetData(rgb.get()), static_cast<std::size_t>(wpl) * 4 * height);
  return bitmap;
}

}  // namespace

std::optional<Bitmap> decode_image(std::span<const std::uint8_t> data) {
  namespace image = quorvel::image;
  if (image::looks_like_png(data) || image::looks_like_jpeg(data) || image::looks_like_tiff(data)) {
    auto decoded = image::decode_image(data);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
  }
  return decode_other(data);
}

}  // namespace quorvel_ocr
