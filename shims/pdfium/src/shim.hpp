// Internal state of the PDFium stand-in: what each opaque handle of the C
// interface points to, and the helpers every entry point shares.
#pragma once

#include <quorvel/pdfium_abi.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _PopplerDocument PopplerDocument;
typedef struct _PopplerPage PopplerPage;
typedef struct _GBytes GBytes;

namespace qpdfium {

// Page space: points, origin bottom-left of the displayed page.
struct Rect {
  double left = 0, bottom = 0, right = 0, top = 0;
};

// Decompressed content streams read for one page's objects, its forms
// included: beyond this the page's objects count as unreadable.
inline constexpr std::size_t kPageContentBudget = std::size_t{64} << 20;
// Largest bitmap: 150 million pixels, at most 32767 a side (Cairo's limit).
inline constexpr std::uint64_t kMaxBitmapPixels = 150'000'000;
inline constexpr int kMaxBitmapSide = 32767;

void set_last_error(unsigned long code) noexcept;
// QPDFIUM_ERR_LIMIT with its one-line reason.
void set_limit_error(std::string reason) noexcept;
unsigned long get_last_error() noexcept;

// True when the faulty test build is told to fail this call (fault.cpp);
// always false in the real library.
bool fault(std::string_view entry_point) noexcept;
void reset_faults() noexcept;

// The characters Poppler reads on `poppler_page` and their boxes, in the page
// space of `page` (whose displayed height turns Poppler's top-left boxes
// upright).
qpdfium_textpage* read_text_page(qpdfium_page* page, PopplerPage* poppler_page);
// The characters' fonts, from the same Poppler page.
void read_fonts(qpdfium_textpage& text, PopplerPage* poppler_page);

// Page space of the displayed page from default user space: the crop box's
// corner moved to the origin, then the page's /Rotate applied.
struct PageGeometry {
  double crop_left = 0, crop_bottom = 0, crop_width = 0, crop_height = 0;
  int rotate = 0;  // 0, 90, 180 or 270
  [[nodiscard]] Rect to_page_space(const Rect& user) const;
};
PageGeometry page_geometry(QPDFObjectHandle page);

// Runs `f`, turning any exception into `fallback`: nothing leaves the C boundary.
template <class R, class F>
R guarded(R fallback, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return fallback;
  }
}
template <class F>
void guarded_void(F&& f) noexcept {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace qpdfium

struct qpdfium_document {
  PopplerDocument* poppler = nullptr;
  GBytes* bytes = nullptr;  // wraps the caller's bytes without copying
  std::unique_ptr<QPDF> qpdf;
  std::vector<QPDFObjectHandle> pages;  // qpdf's page objects, document order
  ~qpdfium_document();
};

struct qpdfium_page;

struct qpdfium_objects {
  bool parsed = false;
  bool readable = true;
  std::vector<std::unique_ptr<qpdfium_pageobject>> items;
};

struct qpdfium_pathsegment {
  int type = FPDF_SEGMENT_UNKNOWN;
};

struct qpdfium_pageobject {
  int type = FPDF_PAGEOBJ_UNKNOWN;
  // Paths only: the segments and how the path is painted.
  std::vector<qpdfium_pathsegment> segments;
  int fillmode = FPDF_FILLMODE_NONE;
  bool stroke = false;
  qpdfium_page* page = nullptr;
  QPDFObjectHandle form;       // a form XObject's stream
  QPDFObjectHandle resources;  // the resources its content names
  qpdfium_objects children;    // read on first use
};

struct qpdfium_page {
  qpdfium_document* document = nullptr;
  PopplerPage* poppler = nullptr;
  QPDFObjectHandle object;
  double width = 0;   // displayed, points
  double height = 0;
  qpdfium_objects objects;
  std::size_t content_budget = qpdfium::kPageContentBudget;
  ~qpdfium_page();
};

struct qpdfium_textpage {
  qpdfium_page* page = nullptr;
  std::vector<char32_t> chars;
  std::vector<std::optional<qpdfium::Rect>> boxes;
  std::vector<int> offsets;             // per character: its offset in Poppler's text
  bool fonts_read = false;
  std::vector<int> fonts;               // per character: index into font_names, or -1
  std::vector<std::string> font_names;
  std::vector<qpdfium::Rect> rects;  // of the last FPDFText_CountRects
};

struct qpdfium_search {
  qpdfium_textpage* text = nullptr;
  std::vector<char32_t> needle;  // lower-cased
  int next = 0;
  int index = -1;
  int count = 0;
};

struct qpdfium_annotation {
  qpdfium_page* page = nullptr;
  QPDFObjectHandle dict;
};

struct qpdfium_bitmap {
  int width = 0;
  int height = 0;
  int stride = 0;
  unsigned char* buffer = nullptr;
  bool owned = false;
};

struct qpdfium_form {
  qpdfium_document* document = nullptr;
};
