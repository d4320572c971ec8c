/*
 * Draws rectangles, rules and text on a Cairo context, and styles redaction tags apart from body
 * text. draw_tag_styled_text cuts a line into segments with tag_segments, paints the tag
 * backgrounds, then passes each segment to draw_plain_text. Colour is state of the context: the
 * styled path sets it per segment, while a direct caller of draw_plain_text must set it
 * beforehand.
 */
#include "text_pdf_draw.hpp"

#include "quorvel/pdf/clean_text_blocks.hpp"
#include "quorvel/pdf/text_pdf_layout.hpp"
#include "quorvel/text/utf8.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace quorvel::pdf::clean_text {
namespace {

constexpr Rgb tag_text = Rgb::hex(0x0F766E);
constexpr Rgb tag_background = Rgb::hex(0xF0FDFA);
constexpr Rgb body_text = Rgb::hex(0x0F172A);

void set_colour(cairo_t* cr, Rgb c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, 1.0); }

}  // namespace

void fill_rect(cairo_t* cr, Rgb colour, float x, float y, float width, float height) {
  // Written as a negated comparison so that a NaN size is refused as well; a size of zero passes.
  if (!(width >= 0 && height >= 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) ||
      !std::isfinite(height))
    return;
  // Discards any path left on the context, which the fill would otherwise include.
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, width, height);
  set_colour(cr, colour);
  cairo_fill(cr);
}

// The stroke is centred on y, with half the line width above and half below.
void stroke_hline(cairo_t* cr, Rgb colour, float y, float line_width) {
  cairo_new_path(cr);
  cairo_move_to(cr, geometry::left, y);
  cairo_line_to(cr, geometry::right, y);
  set_colour(cr, colour);
  cairo_set_line_width(cr, line_width);
  cairo_set_miter_limit(cr, 10.0);
  cairo_stroke(cr);
}

void draw_plain_text(cairo_t* cr, std::string_view text, const WriterFont& font, float x, float baseline,
                     float size) {
  if (text.empty()) return;
  const FontFace& face = *font.face;
  unsigned upem = face.units_per_em();
  // Stands in for characters the face lacks: its space, or glyph 0 when it has none.
  std::uint32_t fallback = face.glyph(U' ').value_or(0);
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::int64_t advance_sum = 0;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto d = text::decode_utf8(text, i);
    i += d.size;
    std::uint32_t glyph = face.glyph(d.cp).value_or(fallback);
    // Scaled from the running integer sum, so rounding does not build up along the line: at size
    // 10 and 2048 units per em, a sum of 2048 gives 10 points. Without an em size, each character
    // counts as 0.55 of the size.
    float offset = upem == 0 ? size * static_cast<float>(chars) * 0.55f
                             : size / static_cast<float>(upem) * static_cast<float>(advance_sum);
    glyphs.push_back({glyph, static_cast<double>(x + offset), static_cast<double>(baseline)});
    // Ties the bytes of one character to one glyph, so a PDF surface can keep the text
    // extractable. Cairo requires the byte counts to add up to the text length.
    clusters.push_back({static_cast<int>(d.size), 1});
    advance_sum += face.advance(glyph).value_or(0);
    ++chars;
  }
  cairo_set_font_face(cr, font.cairo);
  cairo_set_font_size(cr, size);
  cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                         cairo_text_cluster_flags_t{});
}

void draw_tag_styled_text(cairo_t* cr, std::string_view text, const WriterFont& font, float x, float baseline,
                          float size) {
  if (text.empty()) return;
  auto segments = tag_segments(text, *font.face, x, size);
  // All backgrounds go down before any text, because each reaches 1.5 points past its tag and
  // could cover a neighbour's letters. With baseline 100 and size 10, the box runs from 91 to 103.
  for (const StyledSegment& s : segments)
    if (s.tag) fill_rect(cr, tag_background, s.x - 1.5f, baseline - size + 1.0f, s.width + 3.0f, size + 2.0f);
  for (const StyledSegment& s : segments) {
    set_colour(cr, s.tag ? tag_text : body_text);
    draw_plain_text(cr, s.text, font, s.x, baseline, size);
  }
}

}  // namespace quorvel::pdf::clean_text
