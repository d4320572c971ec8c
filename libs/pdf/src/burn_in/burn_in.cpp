/*
 * Rebuilds a PDF from page pictures in which the boxes of the given terms are painted over. For
 * each page, page_boxes gathers boxes from PDFium's search, from a character map built here, from
 * stored OCR words and from the manual boxes. The page is then rendered, painted and handed to the
 * writer as pixels, so its text objects do not reach the output. Boxes are fractions of the page,
 * which lets these sources share one list. The first page that fails ends the export with an
 * error, and no partial document is returned.
 */
#include "quorvel/pdf/burn_in.hpp"

#include "image_pdf_writer.hpp"
#include "quorvel/pdf/extract.hpp"
#include "quorvel/pdf/pdfium_loader.hpp"

#include <quorvel/image/image.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvel::pdf::burn_in {
namespace {

// Refuses zero, surrogate halves and values above 10FFFF, so that only code points UTF-8 can
// encode get into the map.
bool is_scalar(char32_t cp) { return cp != 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// The page's characters lower-cased with white-space runs folded to one
// blank, and for every byte the box of the character it came from.
struct CharMap {
  std::string text;
  // Grows in step with `text`, one entry per byte, so an offset found in the text is also an index
  // here. Folded blanks, and characters without a known box, hold no value.
  std::vector<std::optional<ocr::NormBox>> boxes;

  ~CharMap() { secure_zero(text.data(), text.size()); }
};

CharMap build_char_map(const Page& page, const TextPage& text_page, extract::PixelSize px) {
  CharMap map;
  bool pending_blank = false;
  const int count = text_page.char_count();
  // Four bytes is the longest UTF-8 form of a character. Reserving that much keeps the string from
  // regrowing, which would leave behind copies that the destructor does not wipe.
  map.text.reserve(static_cast<std::size_t>(std::max(count, 0)) * 4);
  std::string ch;
  for (int c = 0; c < count; ++c) {
    const char32_t u = text_page.unicode(c);
    if (!is_scalar(u)) continue;
    if (text::is_white_space(u)) {
      // The blank is held back until a visible character follows, so white space at either end
      // leaves nothing: "  A \n B " becomes "a b".
      pending_blank = pending_blank || !map.text.empty();
      continue;
    }
    if (pending_blank) {
      map.text.push_back(' ');
      map.boxes.emplace_back();
      pending_blank = false;
    }
    std::optional<ocr::NormBox> box;
    if (auto rect = text_page.best_char_box(c)) box = extract::pdf_rect_to_norm_box(page, *rect, px.width, px.height);
    ch.clear();
    text::append_utf8(ch, u);
    const std::string lowered = text::to_lower(ch);
    map.text += lowered;
    // The box is repeated by the lowered length, since lower-casing can change the number of
    // bytes. "É" becomes the two bytes of "é" and gets two equal boxes.
    map.boxes.insert(map.boxes.end(), lowered.size(), box);
  }
  return map;
}

bool touches_alnum(const TextPage& text_page, int index) {
  // Outside the page's text there is no neighbour, so a match at the very start or end counts as
  // standing at a word boundary.
  if (index < 0 || index >= text_page.char_count()) return false;
  const char32_t u = text_page.unicode(index);
  return is_scalar(u) && is_alnum_char(u);
}

void add_search_boxes(const Page& page, const TextPage& text_page, const Needle& needle, extract::PixelSize px,
                      std::vector<ocr::NormBox>& boxes) {
  auto matches = text_page.find_all(needle.text);
  if (!matches) return;
  const auto pw = static_cast<int>(px.width);
  const auto ph = static_cast<int>(px.height);
  for (const SearchMatch& m : *matches) {
    // Checks the characters on both sides of the match: a whole-word "Ann" found in "Anna" is
    // followed by "a" and skipped.
    if (needle.whole_word &&
        (touches_alnum(text_page, m.char_index - 1) || touches_alnum(text_page, m.char_index + m.char_count)))
      continue;
    for (const PdfRect& r : m.rects) {
      // PDF's y axis points up and the device's down, and a rotated page can swap sides, so two
      // opposite corners are mapped and sorted by min and max below. On a page 200 pixels wide,
      // corners at x 150 and 50 give 0.25 to 0.75, a width of 0.5.
      const auto a = page.page_to_device(pw, ph, r.left, r.bottom);
      const auto b = page.page_to_device(pw, ph, r.right, r.top);
      if (!a || !b) continue;
      const float x0 = std::clamp(static_cast<float>(std::min(a->x, b->x)) / static_cast<float>(pw), 0.0f, 1.0f);
      const float x1 = std::clamp(static_cast<float>(std::max(a->x, b->x)) / static_cast<float>(pw), 0.0f, 1.0f);
      const float y0 = std::clamp(static_cast<float>(std::min(a->y, b->y)) / static_cast<float>(ph), 0.0f, 1.0f);
      const float y1 = std::clamp(static_cast<float>(std::max(a->y, b->y)) / static_cast<float>(ph), 0.0f, 1.0f);
      // A rectangle wholly outside the page is clamped to zero width or height and dropped here.
      if (x1 - x0 > 0.0f && y1 - y0 > 0.0f) boxes.push_back(ocr::NormBox::clamped(x0, y0, x1 - x0, y1 - y0));
    }
  }
}

void add_char_map_boxes(const CharMap& map, const Needle& needle, std::vector<ocr::NormBox>& boxes) {
  // `norm` must not be empty: each search starts norm.size() bytes after the last match, and a
  // step of zero would stay on the same spot. page_boxes skips such needles.
  for (std::size_t pos = find_needle(map.text, needle.norm, needle.whole_word); pos != std::string::npos;
       pos = find_needle(map.text, needle.norm, needle.whole_word, pos + needle.norm.size())) {
    const ocr::NormBox* last = nullptr;
    for (std::size_t i = pos; i < pos + needle.norm.size(); ++i) {
      const auto& box = map.boxes[i];
      if (!box || (last && *last == *box)) continue;  // one box per character, not per byte
      boxes.push_back(*box);
      last = &*box;
    }
  }
}

const ocr::OcrPage* stored_page(std::span<const ocr::OcrPage> pages, std::size_t n) {
  for (const ocr::OcrPage& p : pages)
    if (p.page == n) return &p;
  return nullptr;
}

// Puts the message in quotes and escapes quotes and backslashes inside it: a"b becomes "a\"b".
std::string debug_text(std::string_view message) {
  std::string out = "\"";
  for (const char c : message) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Every needle's boxes on the page, then its manual boxes; UnboxedTarget
// for a needle that can be read there but got no box.
Result<std::vector<ocr::NormBox>, PdfError> page_boxes(const Page& page, std::size_t n,
                                                       std::span<const Needle> needles,
                                                       std::span<const ocr::OcrPage> ocr_pages,
                                                       std::span<const PageRedactionBoxes> manual,
                                                       extract::PixelSize px) {
  auto text_page = page.load_text_page();
  // A page whose text cannot be loaded gets an empty map, and its needles are then looked for in
  // the stored OCR words alone.
  const CharMap map = text_page ? build_char_map(page, *text_page, px) : CharMap{};
  const ocr::OcrPage* stored = stored_page(ocr_pages, n);
  std::string ocr_text = stored ? normalize_ws_lower(stored->text) : std::string();

  // Gathered before the needles are handled, because the check for a needle without a box has to
  // know whether the page has manual ones.
  std::vector<ocr::NormBox> manual_boxes;
  for (const PageRedactionBoxes& m : manual)
    if (m.page == n) manual_boxes.insert(manual_boxes.end(), m.boxes.begin(), m.boxes.end());

  std::vector<ocr::NormBox> all;
  for (const Needle& needle : needles) {
    if (needle.norm.empty()) continue;
    std::vector<ocr::NormBox> found;
    if (text_page) add_search_boxes(page, *text_page, needle, px, found);
    if (!map.text.empty()) add_char_map_boxes(map, needle, found);
    if (stored) {
      const auto words = find_ocr_word_boxes(needle.norm, stored->words);
      found.insert(found.end(), words.begin(), words.end());
    }
    // Whether a needle can be read is decided on the text alone, apart from the boxes. One that is
    // readable but unboxed would stay visible in the picture, so the page is refused unless it has
    // manual boxes.
    const bool present = contains_needle(map.text, needle.norm, needle.whole_word) ||
                         contains_needle(ocr_text, needle.norm, needle.whole_word);
    if (present && found.empty() && manual_boxes.empty()) {
      // This return does not reach the wipe after the loop, so it needs its own.
      secure_zero(ocr_text.data(), ocr_text.size());
      return std::unexpected(PdfError::unboxed_target(needle.text, n));
    }
    all.insert(all.end(), found.begin(), found.end());
  }
  secure_zero(ocr_text.data(), ocr_text.size());
  all.insert(all.end(), manual_boxes.begin(), manual_boxes.end());
  return all;
}

}  // namespace

Result<WipedBuffer, PdfError> burn_in_redact_pdf(std::span<const std::uint8_t> pdf, std::span<const std::string> terms,
                                                 std::span<const ocr::OcrPage> ocr_pages,
                                                 std::span<const PageRedactionBoxes> manual_boxes,
                                                 std::uint16_t dpi) {
  auto pdfium = pdfium_loader::load_pdfium();
  if (!pdfium) return std::unexpected(pdfium.error());
  auto doc = pdfium->load_document(pdf);
  if (!doc) return std::unexpected(PdfError::pdfium("Failed to load PDF from memory: " + doc.error()));

  // PDF lengths are in points, 72 to the inch, so an effective 144 dpi gives a scale of 2 pixels
  // per point.
  const float scale = static_cast<float>(effective_dpi(dpi)) / 72.0f;
  const std::vector<Needle> needles = build_needles(terms);
  ImageOnlyPdfWriter writer;

  const int count = doc->page_count();
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<std::size_t>(i) + 1;
    auto page = doc->load_page(i);
    // Going on would drop the rest of the document from the export.
    if (!page) {
      return std::unexpected(PdfError::pdfium("Page " + std::to_string(n) + " could not be loaded: " + page.error()));
    }
    const float width = page->width();
    const float height = page->height();
    const extract::PixelSize px = extract::page_pixel_size(width, height, scale);

    // Comes before rendering, so a needle without a box stops the export before the page is drawn.
    auto boxes = page_boxes(*page, n, needles, ocr_pages, manual_boxes, px);
    if (!boxes) return std::unexpected(boxes.error());

    auto bitmap = page->render_rgba(static_cast<int>(px.width), static_cast<int>(px.height));
    if (!bitmap)
      return std::unexpected(PdfError::pdfium("Page " + std::to_string(n) + " render failed: " + bitmap.error()));
    const std::size_t row_bytes = static_cast<std::size_t>(px.width) * 4;
    const std::size_t packed = row_bytes * px.height;
    std::span<std::uint8_t> pixels = bitmap->pixels();
    // Copying, painting and embedding below all work from the requested size, so a bitmap that
    // differs from it or has rows that are too short is an error.
    if (bitmap->width() != static_cast<int>(px.width) || bitmap->height() != static_cast<int>(px.height) ||
        static_cast<std::size_t>(bitmap->stride()) < row_bytes || pixels.size() < packed)
      return std::unexpected(PdfError::pdfium("Unexpected RGBA buffer size on page " + std::to_string(n)));
    WipedBuffer repacked;
    // Rows may carry padding that the writer's packed layout has no room for: 3 pixels take 12
    // bytes, and with a stride of 16 the last 4 of each row are left out. `pixels` then points
    // into `repacked`, which must live until the page has been added.
    if (static_cast<std::size_t>(bitmap->stride()) != row_bytes) {
      repacked.resize(packed);
      for (std::uint32_t y = 0; y < px.height; ++y)
        std::copy_n(pixels.data() + static_cast<std::size_t>(y) * bitmap->stride(), row_bytes,
                    repacked.data() + static_cast<std::size_t>(y) * row_bytes);
      pixels = {reinterpret_cast<std::uint8_t*>(repacked.data()), packed};
    }

    // Paints into the pixels in place and has to come before add_page, so that the writer receives
    // only the covered picture.
    paint_boxes(pixels, {px.width, px.height}, *boxes);

    auto wrapped = image::wrap_rgba(pixels, px.width, px.height);
    if (!wrapped) return std::unexpected(PdfError::image_encoding("Failed to construct RgbaImage"));
    // Raises sizes below one point to 1. A NaN becomes 1 too, since fmax returns the other
    // operand.
    const float page_w = std::fmax(width, 1.0f);
    const float page_h = std::fmax(height, 1.0f);
    auto added = writer.add_page(std::span(wrapped->data, packed), px.width, px.height, page_w, page_h);
    if (!added) {
      if (added.error().kind == WriterError::Kind::PageSize)
        return std::unexpected(PdfError::pdf_assembly("Invalid page dimensions"));
      return std::unexpected(PdfError::pdf_assembly("Image embed failed: " + debug_text(added.error().message)));
    }
  }
  auto out = writer.finish();
  if (!out) return std::unexpected(PdfError::pdf_assembly(debug_text(out.error().message)));
  return std::move(*out);
}

}  // namespace quorvel::pdf::burn_in
