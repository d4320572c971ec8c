// PDFs made at test time for the PDF tests: text pages drawn with Cairo
// (real fonts, real character boxes), then edited with qpdf (crop boxes,
// rotation, images behind nested forms, annotations, filled fields).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::pdf::testing {

using Bytes = std::vector<std::uint8_t>;

struct TextRun {
  double x = 72;        // points from the left
  double baseline = 72; // points from the top
  std::string text;
  double size = 12;
  double red = 0, green = 0, blue = 0;
  bool outlined = false;  // drawn as filled glyph outlines: on the page, in no text layer
  bool bold = false;
};

struct PageLayout {
  double width = 595.28;  // A4
  double height = 841.89;
  std::vector<TextRun> runs;
};

// One page per layout, text in DejaVu Sans.
Bytes make_text_pdf(const std::vector<PageLayout>& pages);

// Each edit returns a new PDF; `page` is 0-based.
Bytes with_rotation(const Bytes& pdf, int degrees);  // /Rotate on every page
Bytes with_crop_box(const Bytes& pdf, double llx, double lly, double urx, double ury);  // every page
// An 8 × 8 image drawn at (x, y) size 40 points, reached through `forms`
// nested form XObjects (0: drawn by the page itself).
Bytes with_image(const Bytes& pdf, int page, int forms);
// `text` drawn into a 200 dpi greyscale picture placed at the top of the
// page: a scan, readable only by recognition.
Bytes with_scanned_text(const Bytes& pdf, int page, const std::string& text);
// `lines` set as a letter (11 point DejaVu Sans, 20 points apart) in a 200 dpi
// greyscale picture that covers the whole A4 page: a scanned letter.
Bytes with_scanned_letter(const Bytes& pdf, int page, const std::vector<std::string>& lines);
// A square annotation with an appearance stream.
Bytes with_annotation(const Bytes& pdf, int page, bool with_appearance);
// A text field whose value "Jane Doe" is drawn by its widget's appearance.
Bytes with_filled_field(const Bytes& pdf, int page, bool with_appearance = true);
// A filled text field showing `value` in Helvetica `size` at (x, y) (points,
// bottom-left origin of the unrotated page), its widget 220 × (size + 10).
// `spacing` points between characters (a comb field sets its digits apart).
Bytes with_field_value(const Bytes& pdf, int page, const std::string& value, double x, double y, double size = 10,
                       double spacing = 0);
// A FreeText annotation: a yellow box with `text` in black Helvetica 11,
// drawn by its appearance stream; its /Contents says `contents`.
Bytes with_free_text(const Bytes& pdf, int page, const std::string& text, double x, double y,
                     const std::string& contents = "");
// Every font's /ToUnicode map turned by 13 letters (A→N, n→a ...): the page
// shows its letters, the text layer reads them shifted.
// With `only_font`, only the maps of fonts whose /BaseFont contains it.
Bytes with_shifted_to_unicode(const Bytes& pdf, const std::string& only_font = "");
// A link annotation (no appearance).
Bytes with_link(const Bytes& pdf, int page);
// A page content stream that decompresses to `bytes` blanks (a small file).
Bytes with_huge_content(const Bytes& pdf, int page, std::size_t bytes);

}  // namespace quorvel::pdf::testing
