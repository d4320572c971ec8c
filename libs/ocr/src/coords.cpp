/*
 * Limits box values to the page, origin first, since the room left for the size depends on it.
 */
#include "quorvel/ocr/coords.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::ocr {
namespace {

float limit(float v, float lo, float hi) {
  // std::max and std::min would pass a NaN first argument through.
  if (std::isnan(v)) return lo;
  return std::min(std::max(v, lo), hi);
}

}  // namespace

NormBox NormBox::clamped(float x, float y, float width, float height) noexcept {
  NormBox b;
  b.x = limit(x, 0.0f, 1.0f);
  b.y = limit(y, 0.0f, 1.0f);
  b.width = limit(width, 0.0f, 1.0f - b.x);
  b.height = limit(height, 0.0f, 1.0f - b.y);
  return b;
}

}  // namespace quorvel::ocr
