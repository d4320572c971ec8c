// Straightening a page that was scanned or photographed a few degrees
// askew. Tesseract's page layout analysis drops whole lines of such a page
// when its lines are long and close together (a line's end drifts down into
// the next line's band), so the page is recognised straightened and the
// boxes are turned back onto the image the caller gave:
//
//   if (auto skew = estimate_skew(view); skew && worth_straightening(*skew)) {
//     Straightened s = straighten(view, *skew);
//     ... recognise s.image ..., then s.turn.to_source(box) for every box
//   }
//
// Angles are in degrees, positive when the page's lines run clockwise
// (down to the right) in an image whose rows go top to bottom.
#pragma once

#include "bitmap.hpp"

#include <optional>

namespace quorvel_ocr {

// Below this the lines are straight enough; beyond the largest the estimate
// is not trusted (a page turned that far is not a page fed askew).
inline constexpr double kMinStraightenDegrees = 0.3;
inline constexpr double kMaxStraightenDegrees = 10.0;

// The turn of the page's text lines, from Leptonica's skew finder on a
// thresholded copy; none when it finds no text lines it is confident of
// (a blank page, a photograph, noise) or no angle within ±kMaxStraightenDegrees.
std::optional<double> estimate_skew(const ImageView& image);

[[nodiscard]] bool worth_straightening(double degrees) noexcept;

// Pixel rectangle, origin top-left, edges in pixel units (right and bottom
// are the far edges).
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The geometry of one straightening: the straightened image is the source
// turned by -degrees about its centre, onto a canvas large enough to keep
// every source pixel; both centres coincide.
struct Turn {
  double degrees = 0;
  int source_width = 0, source_height = 0;
  int width = 0, height = 0;  // the straightened canvas

  // A box of the straightened image as the bounding box of its turned-back
  // corners in the source, clamped to the source image.
  [[nodiscard]] PixelBox to_source(const PixelBox& box) const;
};

struct Straightened {
  Bitmap image;  // same channels as the source, white where the source has no pixel
  Turn turn;
};

Straightened straighten(const ImageView& image, double degrees);

}  // namespace quorvel_ocr
