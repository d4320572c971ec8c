// Decoding the first image of an image file held in memory: PNG, JPEG and
// TIFF through quorvel_image, other formats through Leptonica.
#pragma once

#include "bitmap.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace quorvel_ocr {

// None when the data is no image we can decode, is damaged, or declares a
// size beyond kMaxPixels.
std::optional<Bitmap> decode_image(std::span<const std::uint8_t> data);

}  // namespace quorvel_ocr
