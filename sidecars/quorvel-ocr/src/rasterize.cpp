/*
 * Turns one Poppler page into pixels the recogniser can read: the size in points becomes a checked
 * pixel size, Cairo draws the page over white, and the channels are then reordered in place. The
 * returned object owns the surface and its view points into that surface's memory, so a view must
 * not outlive the object. A refused size is reported before any bitmap is allocated.
 */
#include "rasterize.hpp"

#include <cairo.h>
#include <poppler.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace quorvel_ocr {

std::optional<PixelSize> rendered_size(double width_pt, double height_pt, double dpi) {
  const double scale = dpi / 72.0;
  const double scaled_w = scale * width_pt, scaled_h = scale * height_pt;
  if (!std::isfinite(scaled_w) || !std::isfinite(scaled_h)) return std::nullopt;
  // An A4 page of 595 by 842 points at 200 dpi scales to 1652.8 by 2338.9 and becomes 1653 by
  // 2339.
  const double w = std::max(1.0, std::round(scaled_w));  // std::round: halves away from zero
  const double h = std::max(1.0, std::round(scaled_h));
  // Checked while still doubles, because converting a double that does not fit the integer type is
  // undefined.
  if (w > static_cast<double>(kMaxSide) || h > static_cast<double>(kMaxSide)) return std::nullopt;
  if (!acceptable_size(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h))) return std::nullopt;
  return PixelSize{static_cast<int>(w), static_cast<int>(h)};
}

RenderedPage::RenderedPage(cairo_surface_t* surface) : surface_(surface) {
  view_.data = cairo_image_surface_get_data(surface);
  view_.width = cairo_image_surface_get_width(surface);
  view_.height = cairo_image_surface_get_height(surface);
  view_.channels = 4;
  view_.stride = cairo_image_surface_get_stride(surface);
}

// The source is left with a null surface, so its destructor returns early and the pixels are wiped
// and released once.
RenderedPage::RenderedPage(RenderedPage&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), view_(std::exchange(other.view_, {})) {}

RenderedPage::~RenderedPage() {
  if (!surface_) return;
  if (view_.data) explicit_bzero(const_cast<std::uint8_t*>(view_.data), static_cast<std::size_t>(view_.stride) * view_.height);
  cairo_surface_destroy(surface_);
}

std::expected<RenderedPage, RenderFailure> rasterize_page(PopplerPage* page, double dpi) {
  // The page as displayed (its rotation applied), which is what Poppler draws.
  double width_pt = 0, height_pt = 0;
  poppler_page_get_size(page, &width_pt, &height_pt);
  const auto size = rendered_size(width_pt, height_pt, dpi);
  if (!size) return std::unexpected(RenderFailure::TooLarge);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size->width, size->height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::unexpected(RenderFailure::NoBitmap);
  }
  // From here the surface has an owner, so the error return below also wipes and frees it.
  RenderedPage rendered(surface);
  {
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface), cairo_destroy);
    cairo_set_source_rgba(cr.get(), 1, 1, 1, 1);
    cairo_paint(cr.get());
    cairo_save(cr.get());
    // Poppler draws in points, 72 to the inch; the scale turns them into pixels.
    cairo_scale(cr.get(), dpi / 72.0, dpi / 72.0);
    poppler_page_render(page, cr.get());
    cairo_restore(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::unexpected(RenderFailure::NoBitmap);
  }
  // Cairo requires a flush before its pixel memory is accessed directly.
  cairo_surface_flush(surface);

  // Cairo keeps native-endian 0xAARRGGBB words; the engine reads R, G, B, A
  // bytes. Reorder in place.
  const ImageView v = rendered.view();
  auto* base = const_cast<std::uint8_t*>(v.data);
  for (int y = 0; y < v.height; ++y) {
    std::uint8_t* row = base + static_cast<std::size_t>(y) * v.stride;
    for (int x = 0; x < v.width; ++x) {
      std::uint32_t p = 0;
      // Shifting the word's value works in either byte order: 0xFF102030 is stored as the bytes 10
      // 20 30 FF.
      std::memcpy(&p, row + 4 * x, 4);
      const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                    static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)};
      std::memcpy(row + 4 * x, rgba, 4);
    }
  }
  return rendered;
}

}  // namespace quorvel_ocr
