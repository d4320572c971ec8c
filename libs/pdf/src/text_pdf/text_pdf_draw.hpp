// Drawing primitives of the text PDFs over a Cairo context whose user space
// is PDF points from the top-left corner. Text positions are the left end of
// the baseline; glyphs are placed by the faces' own advances, exactly as the
// layout measured them.
#pragma once

#include "quorvel/pdf/font_face.hpp"

#include <cairo.h>

#include <cstdint>
#include <string_view>

namespace quorvel::pdf::clean_text {

struct Rgb {
  double r, g, b;
  static constexpr Rgb hex(std::uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
  }
};

// A writer font: the Cairo font object and the face that measures it.
struct WriterFont {
  cairo_font_face_t* cairo = nullptr;
  const FontFace* face = nullptr;
};

void fill_rect(cairo_t* cr, Rgb colour, float x, float y, float width, float height);
void stroke_hline(cairo_t* cr, Rgb colour, float y, float line_width);
void draw_plain_text(cairo_t* cr, std::string_view text, const WriterFont& font, float x, float baseline, float size);
void draw_tag_styled_text(cairo_t* cr, std::string_view text, const WriterFont& font, float x, float baseline,
                          float size);

}  // namespace quorvel::pdf::clean_text
