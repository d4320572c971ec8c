// Page coordinates shared by every component: a box in fractions of the page
// (or image) size, origin at the top-left corner, y growing downwards.
//
//   NormBox b = NormBox::clamped(0.9f, 0.95f, 0.5f, 0.5f);  // {0.9, 0.95, 0.1, 0.05}
//
// `clamped` keeps the box inside the page: it limits the origin to [0, 1] and
// cuts the size so the box ends at the page edge; it never moves the box.
#pragma once

namespace quorvel::ocr {

struct NormBox {
  float x = 0.0f;       // left edge, fraction of the width
  float y = 0.0f;       // top edge, fraction of the height, measured downwards
  float width = 0.0f;   // fraction of the width
  float height = 0.0f;  // fraction of the height

  // A NaN argument counts as 0; infinities are limited like any other value.
  static NormBox clamped(float x, float y, float width, float height) noexcept;

  friend bool operator==(const NormBox&, const NormBox&) = default;
};

}  // namespace quorvel::ocr
