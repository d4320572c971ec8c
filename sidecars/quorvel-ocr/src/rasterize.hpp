// Rendering a PDF page into a bitmap for recognition.
#pragma once

#include "bitmap.hpp"

#include <expected>
#include <memory>
#include <optional>

typedef struct _PopplerPage PopplerPage;
typedef struct _cairo_surface cairo_surface_t;

namespace quorvel_ocr {

inline constexpr double kRenderDpi = 200.0;

struct PixelSize {
  int width = 0;
  int height = 0;
};

// dpi/72 × points, rounded half away from zero, at least 1; none when the
// result is not finite or beyond the bitmap limits.
std::optional<PixelSize> rendered_size(double width_pt, double height_pt, double dpi);

enum class RenderFailure { TooLarge, NoBitmap };

// A rendered page; its pixels are zeroed when it goes.
class RenderedPage {
 public:
  explicit RenderedPage(cairo_surface_t* surface);
  RenderedPage(RenderedPage&&) noexcept;
  RenderedPage& operator=(RenderedPage&&) = delete;
  ~RenderedPage();
  [[nodiscard]] ImageView view() const { return view_; }

 private:
  cairo_surface_t* surface_;
  ImageView view_;
};

// The page on opaque white, RGBA, at `dpi`.
std::expected<RenderedPage, RenderFailure> rasterize_page(PopplerPage* page, double dpi);

}  // namespace quorvel_ocr
