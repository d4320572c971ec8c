/*
 * Produces the finished text PDF in memory, from plain text to rewritten document information. The
 * built-in fonts are loaded twice, as FontFace for measuring and as Cairo fonts for drawing. The
 * text is laid out completely before the first page is drawn, because the footer states the total
 * number of pages. PageDrawer then paints the items through Cairo, whose output is collected in a
 * buffer, and that buffer passes through rewrite_document_info once the surface is finished.
 */
#include "quorvel/pdf/text_pdf.hpp"

#include "quorvel/pdf/clean_text_blocks.hpp"
#include "quorvel/pdf/font_face.hpp"
#include "quorvel/pdf/text_pdf_layout.hpp"
#include "text_pdf_draw.hpp"
#include "text_pdf_info.hpp"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace quorvel::pdf::clean_text {
namespace {
namespace g = geometry;

constexpr Rgb brand = Rgb::hex(0x0F5E59);
constexpr Rgb muted = Rgb::hex(0x475569);
constexpr Rgb rule = Rgb::hex(0xCBD5E1);
constexpr Rgb pale = Rgb::hex(0xF8FAFC);
constexpr Rgb band = Rgb::hex(0xF1F5F9);

constexpr std::string_view brand_word = "Quorvel";
constexpr std::string_view producer = "Quorvel";

// Cairo keeps font objects in its caches beyond our last reference and
// releases them from whichever thread evicts them, so the FreeType faces
// behind them live in one process-wide library, guarded by a lock.
struct WriterFontLibrary {
  std::mutex lock;
  FT_Library library = nullptr;

  // Created on first use and not deleted, so that a font released late, even during program exit,
  // still finds the lock and the library. A failed start leaves library null, which
  // make_writer_font reports as a null font.
  static WriterFontLibrary& get() {
    static WriterFontLibrary* instance = [] {
      auto* l = new WriterFontLibrary;
      if (FT_Init_FreeType(&l->library) != 0) l->library = nullptr;
      return l;
    }();
    return *instance;
  }
};

// Cairo identifies user data by the address of the key; its content has no meaning.
const cairo_user_data_key_t ft_face_key{};

// Runs when Cairo drops the font, on whichever thread that happens. It takes the lock itself, and
// the mutex is not recursive, so it must not be called with the lock held.
void release_ft_face(void* face) {
  auto& lib = WriterFontLibrary::get();
  std::lock_guard guard(lib.lock);
  FT_Done_Face(static_cast<FT_Face>(face));
}

struct CairoFontFaceDeleter {
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using CairoFontFace = std::unique_ptr<cairo_font_face_t, CairoFontFaceDeleter>;

// FreeType reads the font from ttf_bytes without copying it, so the bytes must stay valid as long
// as Cairo may keep the face. On success the FreeType face belongs to the Cairo font through its
// user data.
CairoFontFace make_writer_font(std::string_view ttf_bytes) {
  auto& lib = WriterFontLibrary::get();
  FT_Face face = nullptr;
  {
    std::lock_guard guard(lib.lock);
    if (lib.library == nullptr ||
        FT_New_Memory_Face(lib.library, reinterpret_cast<const FT_Byte*>(ttf_bytes.data()),
                           static_cast<FT_Long>(ttf_bytes.size()), 0, &face) != 0)
      return nullptr;
  }
  cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
  if (cairo_font_face_status(font) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(font, &ft_face_key, face, release_ft_face) != CAIRO_STATUS_SUCCESS) {
    // The face has not been handed over yet, so it is released by hand, after the Cairo font that
    // refers to it. The lock's scope has ended above; otherwise this would deadlock.
    cairo_font_face_destroy(font);
    release_ft_face(face);
    return nullptr;
  }
  return CairoFontFace(font);
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Cairo delivers the PDF in pieces and in order, so appending them rebuilds the file.
cairo_status_t append_to_buffer(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<WipedBuffer*>(closure)->append(std::string_view(reinterpret_cast<const char*>(data), length));
  return CAIRO_STATUS_SUCCESS;
}

// One overload per item type, chosen by std::visit. Items carry the y of their top edge, and the
// overloads add the distance to the baseline. Plain text takes the current source colour, so set
// has to come before it; the colour left by the previous item is arbitrary.
class PageDrawer {
 public:
  PageDrawer(cairo_t* cr, const WriterFont& regular, const WriterFont& bold, const TextPdfTexts& texts)
      : cr_(cr), regular_(regular), bold_(bold), texts_(texts) {}

  void operator()(const item::DocumentHeader& h) {
    set(brand);
    draw_plain_text(cr_, brand_word, bold_, g::left, h.y + 11.0f, 11.0f);
    set(muted);
    float subtitle_x = g::left + measure_text_width(brand_word, *bold_.face, 11.0f);
    draw_plain_text(cr_, texts_.header_subtitle, regular_, subtitle_x, h.y + 11.0f, 9.0f);
    stroke_hline(cr_, brand, h.y + 18.0f, 1.0f);
  }
  void operator()(const item::MetadataBox& m) {
    fill_rect(cr_, pale, g::left, m.y, g::content_width, m.height);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, g::left, m.y, g::content_width, m.height);
    set(rule);
    cairo_set_line_width(cr_, 0.6);
    cairo_set_miter_limit(cr_, 10.0);
    cairo_stroke(cr_);
    // The step of 12 matches the height the layout reserved: three rows have baselines at 15.5,
    // 27.5 and 39.5 in a box 50 high.
    for (std::size_t r = 0; r < m.rows.size(); ++r)
      for (const MetadataCell& cell : m.rows[r])
        draw_tag_styled_text(cr_, cell.text, regular_, cell.x, m.y + 15.5f + 12.0f * static_cast<float>(r), 8.5f);
  }
  void operator()(const item::SectionHeader& s) {
    set(brand);
    draw_plain_text(cr_, s.text, bold_, g::left, s.y + 9.5f, 9.5f);
    stroke_hline(cr_, rule, s.y + 13.5f, 0.6f);
  }
  void operator()(const item::TableHeader& t) {
    fill_rect(cr_, band, g::left, t.y, g::content_width, 17.0f);
    set(muted);
    float baseline = t.y + 11.5f;
    draw_plain_text(cr_, "Analysis", bold_, 46.0f, baseline, 8.0f);
    draw_plain_text(cr_, "Result", bold_, 291.0f, baseline, 8.0f);
    draw_plain_text(cr_, "Reference", bold_, g::reference_right - measure_text_width("Reference", *bold_.face, 8.0f),
                    baseline, 8.0f);
  }
  void operator()(const item::TableRow& row) {
    // Painted first, since later drawing covers earlier drawing. Value and reference share the
    // baseline of the first label line; with two label lines the baselines lie at 10.5 and 22 in a
    // row 26.5 high.
    if (row.shaded) fill_rect(cr_, pale, g::left, row.y, g::content_width, row.height);
    if (row.label_lines.empty()) return;
    float baseline = row.y + 10.5f;
    draw_tag_styled_text(cr_, row.label_lines[0], regular_, g::label_x, baseline, 9.0f);
    draw_tag_styled_text(cr_, row.value, bold_, g::value_x, baseline, 9.0f);
    if (!row.reference.empty()) {
      set(muted);
      draw_plain_text(cr_, row.reference, regular_, reference_x(row.reference, *regular_.face), baseline, 8.5f);
    }
    for (std::size_t k = 1; k < row.label_lines.size(); ++k)
      draw_tag_styled_text(cr_, row.label_lines[k], regular_, g::label_x, baseline + 11.5f * static_cast<float>(k),
                           9.0f);
  }
  void operator()(const item::BulletMarker& b) {
    set(muted);
    draw_plain_text(cr_, "•", regular_, b.x, b.y + 10.0f, 10.0f);
  }
  void operator()(const item::TextLine& t) {
    draw_tag_styled_text(cr_, t.text, t.bold ? bold_ : regular_, t.x, t.y + t.size, t.size);
  }

  void footer(std::size_t page, std::size_t pages) {
    stroke_hline(cr_, rule, g::footer_rule_y, 0.5f);
    set(muted);
    draw_plain_text(cr_, texts_.footer, regular_, g::left, g::footer_baseline, 8.0f);
    std::string number = page_number_label(page, pages);
    draw_plain_text(cr_, number, regular_, page_number_x(number, *regular_.face), g::footer_baseline, 8.0f);
  }

 private:
  void set(Rgb c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, 1.0); }

  cairo_t* cr_;
  const WriterFont& regular_;
  const WriterFont& bold_;
  const TextPdfTexts& texts_;
};

}  // namespace

TextPdfTexts text_pdf_texts(bool restored) {
  if (restored)
    return {"Quorvel — Restored Document (Processed Locally)", " — Restored Document (Processed Locally)",
            "Restored locally via Quorvel (Offline)"};
  return {"Quorvel — Redacted Document (Offline)", " — Redacted Document (Offline)",
          "Redacted locally via Quorvel (Offline)"};
}

// Font, surface and rewriting failures come back as messages; there is no partial result. The
// parsed faces must stay alive until drawing ends, as the writers point to them.
std::expected<WipedBuffer, std::string> generate_text_pdf(std::string_view text, bool restored, DocumentInfo info) {
  auto regular_face = FontFace::parse(builtin_fonts::regular());
  if (!regular_face) return std::unexpected("Failed to parse regular font: " + regular_face.error());
  auto bold_face = FontFace::parse(builtin_fonts::bold());
  if (!bold_face) return std::unexpected("Failed to parse bold font: " + bold_face.error());

  CairoFontFace regular_font = make_writer_font(builtin_fonts::regular());
  if (!regular_font) return std::unexpected(std::string("Failed to load regular font for PDF"));
  CairoFontFace bold_font = make_writer_font(builtin_fonts::bold());
  if (!bold_font) return std::unexpected(std::string("Failed to load bold font for PDF"));

  const FontFace& regular = *regular_face;
  auto lines = prepare_lines(text, [&](char32_t c) { return regular.has_glyph(c); });
  auto pages = layout_pages(parse_blocks(lines), *regular_face, *bold_face);
  TextPdfTexts texts = text_pdf_texts(restored);

  // Declared before the surface, so it is destroyed after it: destroying an unfinished surface on
  // an early return may still write to this buffer.
  WipedBuffer raw;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_pdf_surface_create_for_stream(append_to_buffer, &raw, g::page_width, g::page_height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return std::unexpected(std::string("Invalid A4 page dimensions"));
  // Only the document information we rewrite below describes the file.
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
  // Hinting would fit glyphs and advances to a pixel grid, and the drawn text would no longer
  // match the widths the layout measured. Cairo copies the options, so they can be destroyed right
  // after being set.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr.get(), options);
  cairo_font_options_destroy(options);

  WriterFont regular_writer{regular_font.get(), &*regular_face};
  WriterFont bold_writer{bold_font.get(), &*bold_face};
  PageDrawer drawer(cr.get(), regular_writer, bold_writer, texts);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const PageItem& item : pages[p]) std::visit(drawer, item);
    drawer.footer(p + 1, pages.size());
    cairo_show_page(cr.get());
  }
  cr.reset();
  // Finishing writes the remaining output, so the status is read afterwards and raw is not
  // complete before this point.
  cairo_surface_finish(surface.get());
  if (cairo_status_t s = cairo_surface_status(surface.get()); s != CAIRO_STATUS_SUCCESS)
    return std::unexpected("Failed to finalize PDF: " + std::string(cairo_status_to_string(s)));
  surface.reset();

  std::optional<InfoEntries> entries;
  // With any other setting entries stays empty, and the rewrite drops the information dictionary.
  // The views point into texts and a constant, which both outlive the call.
  if (info == DocumentInfo::TitleAndProducer) entries = InfoEntries{texts.title, producer};
  auto rewritten = rewrite_document_info(raw, entries);
  if (!rewritten) return std::unexpected("Failed to finalize PDF: " + rewritten.error());
  return std::move(*rewritten);
}

}  // namespace quorvel::pdf::clean_text
