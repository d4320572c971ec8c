// Rendering through Poppler's Cairo output. Poppler draws the page as
// displayed (crop box, /Rotate applied), annotations and widgets included.
#include "shim.hpp"

#include <cairo.h>
#include <poppler.h>

#include <utility>

extern "C" {

// Draws one page straight into the caller's bitmap memory, scaled to fill the given rectangle.
// Arguments are checked first, then Cairo wraps the buffer, Poppler draws, and the color bytes are
// swapped last if asked. The function returns nothing, so callers must read the last error.
QPDFIUM_EXPORT void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                                          int size_y, int rotate, int flags) {
  qpdfium::guarded_void([&] {
    qpdfium::set_last_error(FPDF_ERR_SUCCESS);
    if (!bitmap || !page || rotate != 0 || size_x <= 0 || size_y <= 0 || qpdfium::fault("FPDF_RenderPageBitmap")) {
      qpdfium::set_last_error(FPDF_ERR_PAGE);
      return;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(bitmap->buffer, CAIRO_FORMAT_ARGB32, bitmap->width,
                                                                   bitmap->height, bitmap->stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      // Cairo returns an error object rather than null, and it must be released too.
      cairo_surface_destroy(surface);
      qpdfium::set_last_error(FPDF_ERR_PAGE);
      return;
    }
    cairo_t* cr = cairo_create(surface);
    // Clipped before the scale is set, so the rectangle is in pixels.
    cairo_rectangle(cr, start_x, start_y, size_x, size_y);
    cairo_clip(cr);
    cairo_translate(cr, start_x, start_y);
    cairo_scale(cr, size_x / page->width, size_y / page->height);
    poppler_page_render(page->poppler, cr);
    // Read before cairo_destroy, after which the context is gone.
    const bool failed = cairo_status(cr) != CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Pending drawing must reach the buffer before the loop below touches its bytes.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (failed) {
      qpdfium::set_last_error(FPDF_ERR_PAGE);
      return;
    }
    // Swaps the first and third byte of each pixel in the whole bitmap, including those outside
    // the drawn rectangle.
    if (flags & FPDF_REVERSE_BYTE_ORDER) {
      for (int y = 0; y < bitmap->height; ++y) {
        unsigned char* p = bitmap->buffer + static_cast<std::size_t>(y) * bitmap->stride;
        for (int x = 0; x < bitmap->width; ++x, p += 4) std::swap(p[0], p[2]);
      }
    }
  });
}

}  // extern "C"
