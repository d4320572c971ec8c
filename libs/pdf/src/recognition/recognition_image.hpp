// Page images as recognition should see them. Tesseract binarises a page
// with one global threshold, which falls between black text and white
// paper: light ink (a footer in 60% grey) and text on a coloured box end up
// on the paper's side and are dropped. Mapping grey levels so that
// anything clearly darker than the paper becomes dark ink keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvel::pdf::extract {

// Luminance at or below this is black after normalising, at or above the
// paper level white; levels between are stretched linearly.
inline constexpr int kInkLevel = 140;
inline constexpr int kPaperLevel = 235;

// In place, RGBA rows of `stride` bytes: each pixel becomes the grey of its
// stretched luminance, opaque.
void normalise_for_recognition(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                               std::size_t stride);

}  // namespace quorvel::pdf::extract
