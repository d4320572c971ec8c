// Page images of the sidecar: decoded images are quorvel::image::Image (8
// bits a channel, rows top to bottom, zeroed before the memory goes back);
// the recogniser reads any pixels through an ImageView.
#pragma once

#include <quorvel/image/image.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvel_ocr {

using quorvel::image::acceptable_size;
using quorvel::image::ImageView;
using quorvel::image::kMaxPixels;
using quorvel::image::kMaxSide;
using Bitmap = quorvel::image::Image;

// Zeroes bytes that held document content before the vector lets them go.
inline void wipe_bytes(std::vector<std::uint8_t>& bytes) {
  if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
}

}  // namespace quorvel_ocr
