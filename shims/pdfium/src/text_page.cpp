// Text pages: Poppler's page text, one character at a time, each paired with
// its box from Poppler's text layout. Poppler wraps right-to-left runs in
// U+202A–U+202E marks that have no box; they are left out.
#include "shim.hpp"

#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns a Poppler page into parallel lists of characters, boxes and text offsets, and answers the
// text queries from them. FPDFText_LoadPage builds the lists through read_text_page, and the index
// a caller passes selects the same character in each list. Fonts are filled in by the first
// FPDFText_GetFontInfo call with a valid index, which still needs the Poppler page, so the page
// must outlive that call. FPDFText_ClosePage frees the lists.
bool is_embedding_mark(char32_t c) { return c >= 0x202A && c <= 0x202E; }

}  // namespace

// Fonts by character offset of Poppler's text (ends inclusive), read only
// when asked for: Poppler lays the page's text out again for them.
void qpdfium::read_fonts(qpdfium_textpage& text, PopplerPage* poppler_page) {
  if (text.fonts_read) return;
  // Set before the work starts, so the fonts are read at most once. If something throws part way,
  // later calls find a short fonts list and FPDFText_GetFontInfo answers 0 through its size check.
  text.fonts_read = true;
  std::vector<std::pair<gint, gint>> ranges;
  std::vector<int> range_font;
  GList* attributes = poppler_page_get_text_attributes(poppler_page);
  for (GList* l = attributes; l; l = l->next) {
    const auto* a = static_cast<PopplerTextAttributes*>(l->data);
    const std::string name = a->font_name ? a->font_name : "";
    const auto at = std::find(text.font_names.begin(), text.font_names.end(), name);
    // Taken before the push, so a new name gets the index it is about to occupy: with two names
    // stored, a third gets 2. A name seen before keeps its first index.
    const int id = static_cast<int>(at - text.font_names.begin());
    if (at == text.font_names.end()) text.font_names.push_back(name);
    ranges.emplace_back(a->start_index, a->end_index);
    range_font.push_back(id);
  }
  poppler_page_free_text_attributes(attributes);
  text.fonts.assign(text.chars.size(), -1);
  // One forward pass over both lists, which relies on offsets and ranges both ascending. With
  // ranges 0–4 and 6–9, offset 5 moves past the first range, lies before the second and keeps -1;
  // offset 6 then takes the second range's font.
  std::size_t range = 0;
  for (std::size_t i = 0; i < text.offsets.size(); ++i) {
    const gint offset = text.offsets[i];
    while (range < ranges.size() && ranges[range].second < offset) ++range;
    if (range < ranges.size() && ranges[range].first <= offset) text.fonts[i] = range_font[range];
  }
}

qpdfium_textpage* qpdfium::read_text_page(qpdfium_page* page, PopplerPage* poppler_page) {
  auto text = std::make_unique<qpdfium_textpage>();
  text->page = page;
  char* utf8 = poppler_page_get_text(poppler_page);
  PopplerRectangle* rects = nullptr;
  guint n_rects = 0;
  // Without a layout the characters are still read, each with an empty box; the null pointer is
  // harmless to g_free below.
  if (!poppler_page_get_text_layout(poppler_page, &rects, &n_rects)) {
    rects = nullptr;
    n_rects = 0;
  }
  if (utf8) {
    guint r = 0;
    gint offset = -1;
    for (const char* p = utf8; *p;) {
      const gunichar c = g_utf8_get_char_validated(p, -1);
      if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
        ++p;  // Poppler's text is valid UTF-8; anything else is skipped
        continue;
      }
      p = g_utf8_next_char(p);
      // Counted before the marks are dropped, because the font ranges index Poppler's text with
      // the marks in it. The box index does not move for a mark: for a mark followed by A and B,
      // the letters get offsets 1 and 2 but boxes 0 and 1.
      ++offset;
      if (is_embedding_mark(c)) continue;
      std::optional<qpdfium::Rect> box;
      if (r < n_rects) {
        // Layout boxes: top-left origin, displayed page; page space is bottom-left.
        const PopplerRectangle& lr = rects[r++];
        // Flipping also swaps the vertical edges: on a page 800 high, y1 = 100 and y2 = 112 become
        // top 700 and bottom 688.
        box = qpdfium::Rect{lr.x1, page->height - lr.y2, lr.x2, page->height - lr.y1};
      }
      // The three lists must grow together, since a single index is used for all of them.
      text->chars.push_back(c);
      text->boxes.push_back(box);
      text->offsets.push_back(offset);
    }
  }
  g_free(rects);
  g_free(utf8);
  // Ownership passes to the caller, who gives it back through FPDFText_ClosePage.
  return text.release();
}

namespace {

// Leaves the output untouched when it returns false: for a null text page, an index out of range,
// or a character without a box.
bool box_of(FPDF_TEXTPAGE text, int index, qpdfium::Rect& out) {
  if (!text || index < 0 || static_cast<std::size_t>(index) >= text->boxes.size()) return false;
  const auto& box = text->boxes[static_cast<std::size_t>(index)];
  if (!box) return false;
  out = *box;
  return true;
}

void put_utf16(std::vector<unsigned short>& out, char32_t c) {
  if (c >= 0x10000) {
    // U+1F600 becomes 0xF600 here; its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200,
    // give 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<unsigned short>(0xD800 + (c >> 10)));
    out.push_back(static_cast<unsigned short>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<unsigned short>(c));
  }
}

}  // namespace

extern "C" {

QPDFIUM_EXPORT FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page) {
  return qpdfium::guarded<FPDF_TEXTPAGE>(nullptr, [&]() -> FPDF_TEXTPAGE {
    if (!page || qpdfium::fault("FPDFText_LoadPage")) return nullptr;
    return qpdfium::read_text_page(page, page->poppler);
  });
}

QPDFIUM_EXPORT void FPDFText_ClosePage(FPDF_TEXTPAGE text_page) { delete text_page; }

QPDFIUM_EXPORT int FPDFText_CountChars(FPDF_TEXTPAGE text_page) {
  return text_page ? static_cast<int>(text_page->chars.size()) : -1;
}

QPDFIUM_EXPORT unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE text_page, int index) {
  if (!text_page || index < 0 || static_cast<std::size_t>(index) >= text_page->chars.size()) return 0;
  return static_cast<unsigned int>(text_page->chars[static_cast<std::size_t>(index)]);
}

// Poppler knows one box per character (from the font's size, like PDFium's
// loose box); both queries answer with it.
QPDFIUM_EXPORT FPDF_BOOL FPDFText_GetLooseCharBox(FPDF_TEXTPAGE text_page, int index, FS_RECTF* rect) {
  qpdfium::Rect box;
  if (!rect || qpdfium::fault("FPDFText_GetLooseCharBox") || !box_of(text_page, index, box)) return false;
  rect->left = static_cast<float>(box.left);
  rect->top = static_cast<float>(box.top);
  rect->right = static_cast<float>(box.right);
  rect->bottom = static_cast<float>(box.bottom);
  return true;
}

QPDFIUM_EXPORT FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE text_page, int index, double* left, double* right,
                                             double* bottom, double* top) {
  qpdfium::Rect box;
  // All four pointers are required, and none is written until the box has been found, so a failed
  // call leaves the caller's values alone.
  if (!left || !right || !bottom || !top || qpdfium::fault("FPDFText_GetCharBox") ||
      !box_of(text_page, index, box)) {
    return false;
  }
  *left = box.left;
  *right = box.right;
  *bottom = box.bottom;
  *top = box.top;
  return true;
}

QPDFIUM_EXPORT unsigned long FPDFText_GetFontInfo(FPDF_TEXTPAGE text_page, int index, void* buffer,
                                                  unsigned long buflen, int* flags) {
  return qpdfium::guarded(0ul, [&]() -> unsigned long {
    if (!text_page || index < 0 || static_cast<std::size_t>(index) >= text_page->chars.size()) return 0;
    if (!text_page->fonts_read && text_page->page && text_page->page->poppler)
      qpdfium::read_fonts(*text_page, text_page->page->poppler);
    if (static_cast<std::size_t>(index) >= text_page->fonts.size()) return 0;
    const int font = text_page->fonts[static_cast<std::size_t>(index)];
    if (font < 0) return 0;
    const std::string& name = text_page->font_names[static_cast<std::size_t>(font)];
    if (flags) *flags = 0;
    // The size includes the closing zero byte: a nine-letter name needs 10. A null or smaller
    // buffer is not written, but the size is still returned, so the caller can allocate and ask
    // again.
    const unsigned long needed = static_cast<unsigned long>(name.size() + 1);
    if (buffer && buflen >= needed) std::memcpy(buffer, name.c_str(), needed);
    return needed;
  });
}

QPDFIUM_EXPORT int FPDFText_GetBoundedText(FPDF_TEXTPAGE text_page, double left, double top, double right,
                                           double bottom, unsigned short* buffer, int buflen) {
  return qpdfium::guarded(0, [&] {
    if (!text_page) return 0;
    std::vector<unsigned short> units;
    for (std::size_t i = 0; i < text_page->chars.size(); ++i) {
      const auto& box = text_page->boxes[i];
      if (!box) continue;
      // A character belongs to the area when its box's centre does, edges included, so one that
      // straddles the border is taken or left whole. The minimum and maximum let the caller give
      // opposite edges in either order.
      const double cx = (box->left + box->right) / 2, cy = (box->bottom + box->top) / 2;
      if (cx < std::min(left, right) || cx > std::max(left, right) || cy < std::min(top, bottom) ||
          cy > std::max(top, bottom)) {
        continue;
      }
      put_utf16(units, text_page->chars[i]);
    }
    // The count is in UTF-16 units, not characters: one beyond U+FFFF counts as two.
    if (!buffer) return static_cast<int>(units.size());
    const int n = std::min<int>(buflen, static_cast<int>(units.size()));
    for (int i = 0; i < n; ++i) buffer[i] = units[static_cast<std::size_t>(i)];
    // A negative buflen makes n negative; the loop copies nothing and the result is 0. No
    // terminator is written.
    return std::max(n, 0);
  });
}

}  // extern "C"
