/*
 * Wraps PDFium's C interface, called through a table of function pointers, in C++ objects that own
 * their handles. Loading bytes gives a document, a document gives pages, and a page gives its
 * text, objects, annotations and rendered pixels. Owning objects close their handle on
 * destruction, and a move empties the source so that the handle is closed once. Pages borrow the
 * form environment of their document, so they must be destroyed before it. Failures come back as
 * error texts, empty optionals or empty values, and text crosses the interface as UTF-16 and is
 * handed out as UTF-8.
 */
#include "quorvel/pdf/pdfium.hpp"

#include "pdfium_loaded.hpp"

#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <utility>

namespace quorvel::pdf {
namespace {

// Handles are kept as void pointers and cast back at each call. The cast checks nothing, so T must
// be the type the handle was created with.
template <class T>
T* as(void* handle) {
  return static_cast<T*>(handle);
}

// Which of the stand-in's limits a document or page is past, in one line.
std::string limit_text(const PdfiumApi& api) {
  const unsigned long needed = api.QPDFIUM_GetLastErrorText(nullptr, 0);
  std::string text(needed, '\0');
  // The size includes the terminator, so 1 means an empty text. A second call that reports another
  // size is not trusted to have filled the buffer.
  if (needed <= 1 || api.QPDFIUM_GetLastErrorText(text.data(), needed) != needed) return "past a processing limit";
  text.resize(needed - 1);  // the terminator
  return text;
}

// Call this straight after the failing call, since the error code is shared state that a later
// call can replace.
std::string last_error_text(const PdfiumApi& api) {
  switch (api.FPDF_GetLastError()) {
    case FPDF_ERR_SUCCESS: return "no error reported";
    case FPDF_ERR_FILE: return "file not found or could not be opened";
    case FPDF_ERR_FORMAT: return "file not in PDF format or corrupted";
    case FPDF_ERR_PASSWORD: return "password required or incorrect password";
    case FPDF_ERR_SECURITY: return "unsupported security scheme";
    case FPDF_ERR_PAGE: return "page not found or content error";
    case QPDFIUM_ERR_LIMIT: return limit_text(api);
    default: return "unknown error";
  }
}

// Declared ahead because the template below calls it with arguments that do not depend on its own
// parameter, so the name must be known there.
std::string utf16_to_utf8(const std::vector<unsigned short>& units);

// A UTF-16LE value read the PDFium way: ask for its size, then fetch it.
template <class Read>
std::string read_utf16_value(Read read) {
  const unsigned long bytes = read(nullptr, 0);
  // Sizes are in bytes. Less than one unit means no value, and more than 64 MiB is refused before
  // anything is allocated.
  if (bytes < 2 || bytes > (std::size_t{64} << 20)) return {};
  std::vector<unsigned short> units(bytes / 2);
  if (read(units.data(), static_cast<unsigned long>(units.size() * 2)) != bytes) return {};
  while (!units.empty() && units.back() == 0) units.pop_back();
  return utf16_to_utf8(units);
}

std::string utf16_to_utf8(const std::vector<unsigned short>& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    // A high surrogate counts only with a low one right after it. D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = U+1F600, and the extra step skips the second unit.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so it becomes the replacement
      // character.
      u = 0xFFFD;
    }
    text::append_utf8(out, u);
  }
  return out;
}

// UTF-8 to 0-terminated UTF-16; invalid bytes become U+FFFD.
std::vector<unsigned short> utf8_to_utf16z(std::string_view text) {
  std::vector<unsigned short> out;
  out.reserve(text.size() + 1);
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [decoded, size] = text::decode_utf8(text, pos);
    pos += size;
    char32_t cp = decoded;
    // Code points above the 16-bit range need two units: U+1F600 less 0x10000 is 0xF600, which
    // splits into 0xD800 + 0x3D and 0xDC00 + 0x200.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<unsigned short>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<unsigned short>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<unsigned short>(cp));
    }
  }
  out.push_back(0);
  return out;
}

}  // namespace

// --- PageObject / PageObjects -------------------------------------------

PageObjectType PageObject::type() const {
  switch (api_->FPDFPageObj_GetType(as<qpdfium_pageobject>(handle_))) {
    case FPDF_PAGEOBJ_TEXT: return PageObjectType::Text;
    case FPDF_PAGEOBJ_PATH: return PageObjectType::Path;
    case FPDF_PAGEOBJ_IMAGE: return PageObjectType::Image;
    case FPDF_PAGEOBJ_SHADING: return PageObjectType::Shading;
    case FPDF_PAGEOBJ_FORM: return PageObjectType::Form;
    default: return PageObjectType::Unknown;
  }
}

// The form's own handle serves as the owner of the list, and the Form tag selects the matching
// count and fetch calls.
PageObjects PageObject::form_objects() const { return PageObjects(api_, handle_, PageObjects::Owner::Form); }

std::size_t PageObject::bezier_segments() const {
  auto* path = as<qpdfium_pageobject>(handle_);
  const int count = api_->FPDFPath_CountSegments(path);
  std::size_t curves = 0;
  for (int i = 0; i < count; ++i) {
    if (api_->FPDFPathSegment_GetType(api_->FPDFPath_GetPathSegment(path, i)) == FPDF_SEGMENT_BEZIERTO) ++curves;
  }
  return curves;
}

bool PageObject::is_filled() const {
  int fillmode = FPDF_FILLMODE_NONE;
  FPDF_BOOL stroke = 0;
  // A draw mode that cannot be read counts as not filled, so such a path adds no curves to a
  // caller's total.
  if (!api_->FPDFPath_GetDrawMode(as<qpdfium_pageobject>(handle_), &fillmode, &stroke)) return false;
  return fillmode != FPDF_FILLMODE_NONE;
}

namespace {
int count_objects(const PdfiumApi* api, void* owner, bool page) {
  return page ? api->FPDFPage_CountObjects(as<qpdfium_page>(owner))
              : api->FPDFFormObj_CountObjects(as<qpdfium_pageobject>(owner));
}
}  // namespace

// A negative count is PDFium's sign of failure. size() turns it into 0, so this is the only way to
// tell an unreadable list from an empty one.
bool PageObjects::readable() const { return count_objects(api_, owner_, kind_ == Owner::Page) >= 0; }

std::size_t PageObjects::size() const {
  const int n = count_objects(api_, owner_, kind_ == Owner::Page);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// The index is not checked here; callers keep it below size().
PageObject PageObjects::operator[](std::size_t index) const {
  void* object = kind_ == Owner::Page
                     ? static_cast<void*>(api_->FPDFPage_GetObject(as<qpdfium_page>(owner_), static_cast<int>(index)))
                     : static_cast<void*>(api_->FPDFFormObj_GetObject(as<qpdfium_pageobject>(owner_),
                                                                      static_cast<unsigned long>(index)));
  return PageObject(api_, object);
}

// --- TextPage -------------------------------------------------------------

TextPage::TextPage(TextPage&& other) noexcept : api_(other.api_), handle_(std::exchange(other.handle_, nullptr)) {}

TextPage::~TextPage() {
  if (handle_) api_->FPDFText_ClosePage(as<qpdfium_textpage>(handle_));
}

// PDFium reports an error as a negative count, which becomes 0 so that loops over the characters
// do not run.
int TextPage::char_count() const { return std::max(0, api_->FPDFText_CountChars(as<qpdfium_textpage>(handle_))); }

char32_t TextPage::unicode(int index) const {
  return static_cast<char32_t>(api_->FPDFText_GetUnicode(as<qpdfium_textpage>(handle_), index));
}

std::optional<PdfRect> TextPage::loose_char_box(int index) const {
  FS_RECTF r{};
  if (!api_->FPDFText_GetLooseCharBox(as<qpdfium_textpage>(handle_), index, &r)) return std::nullopt;
  // PdfRect takes left, bottom, right, top, while PDFium's calls use differing orders, so each
  // conversion here names the fields one by one.
  return PdfRect{r.left, r.bottom, r.right, r.top};
}

std::optional<PdfRect> TextPage::char_box(int index) const {
  double left = 0, right = 0, bottom = 0, top = 0;
  if (!api_->FPDFText_GetCharBox(as<qpdfium_textpage>(handle_), index, &left, &right, &bottom, &top)) {
    return std::nullopt;
  }
  return PdfRect{left, bottom, right, top};
}

// Prefers the loose box and falls back to the tight one only when PDFium gives no loose box. The
// result is empty when both fail.
std::optional<PdfRect> TextPage::best_char_box(int index) const {
  if (auto loose = loose_char_box(index)) return loose;
  return char_box(index);
}

std::string TextPage::font_name(int index) const {
  auto* tp = as<qpdfium_textpage>(handle_);
  const unsigned long needed = api_->FPDFText_GetFontInfo(tp, index, nullptr, 0, nullptr);
  // The size counts the terminator, so below 2 there is no name. The upper bound keeps a bad size
  // from driving the allocation.
  if (needed < 2 || needed > 4096) return {};
  std::string name(needed, '\0');
  if (api_->FPDFText_GetFontInfo(tp, index, name.data(), needed, nullptr) != needed) return {};
  name.pop_back();  // the terminator
  return name;
}

std::string TextPage::page_text() const {
  auto* tp = as<qpdfium_textpage>(handle_);
  constexpr double kHuge = 1e9;  // every character of any page lies inside
  // The first call, without a buffer, only asks for the size. The arguments run left, top, right,
  // bottom, and top is the larger value because PDF's y axis points up.
  const int needed = api_->FPDFText_GetBoundedText(tp, -kHuge, kHuge, kHuge, -kHuge, nullptr, 0);
  if (needed <= 0) return {};
  std::vector<unsigned short> units(static_cast<std::size_t>(needed));
  const int got = api_->FPDFText_GetBoundedText(tp, -kHuge, kHuge, kHuge, -kHuge, units.data(), needed);
  // Keeps only what the second call wrote: the clamp drops unused units at the end and turns a
  // negative result into an empty text.
  units.resize(static_cast<std::size_t>(std::clamp(got, 0, needed)));
  return utf16_to_utf8(units);
}

Result<std::vector<SearchMatch>, std::string> TextPage::find_all(std::string_view needle) const {
  auto* tp = as<qpdfium_textpage>(handle_);
  const auto wide = utf8_to_utf16z(needle);
  // Starts at character 0 with no flags, so case is ignored and matches inside longer words count.
  FPDF_SCHHANDLE search = api_->FPDFText_FindStart(tp, wide.data(), 0, 0);
  if (!search) return std::unexpected(std::string("search could not be started"));
  std::vector<SearchMatch> matches;
  while (api_->FPDFText_FindNext(search)) {
    SearchMatch m;
    m.char_index = api_->FPDFText_GetSchResultIndex(search);
    m.char_count = api_->FPDFText_GetSchCount(search);
    // This call also prepares the rectangles that FPDFText_GetRect then reads by index, so it must
    // come first for each match. A match that wraps over lines has several.
    const int rects = api_->FPDFText_CountRects(tp, m.char_index, m.char_count);
    for (int r = 0; r < rects; ++r) {
      double left = 0, top = 0, right = 0, bottom = 0;
      if (api_->FPDFText_GetRect(tp, r, &left, &top, &right, &bottom)) m.rects.push_back({left, bottom, right, top});
    }
    matches.push_back(std::move(m));
  }
  // The search handle has no owning object, so it is closed by hand once the loop ends.
  api_->FPDFText_FindClose(search);
  return matches;
}

// --- RgbaBitmap -------------------------------------------------------------

RgbaBitmap::RgbaBitmap(RgbaBitmap&& other) noexcept
    : api_(other.api_), handle_(std::exchange(other.handle_, nullptr)), width_(other.width_),
      height_(other.height_), stride_(other.stride_), buffer_(std::exchange(other.buffer_, nullptr)) {}

RgbaBitmap::~RgbaBitmap() {
  if (handle_) api_->FPDFBitmap_Destroy(as<qpdfium_bitmap>(handle_));  // zeroes the pixels
}

std::span<std::uint8_t> RgbaBitmap::pixels() const noexcept {
  if (!buffer_) return {};
  // The span covers whole rows including any padding, so row y starts at y * stride, not at y *
  // width * 4.
  return {buffer_, static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_)};
}

// --- Page -------------------------------------------------------------------

Page::Page(Page&& other) noexcept
    : api_(other.api_), handle_(std::exchange(other.handle_, nullptr)), form_(other.form_) {}

Page::~Page() {
  if (!handle_) return;
  // The form environment must hear of the closing while the page handle is still valid, as the
  // counterpart of the notice given in load_page.
  if (form_) api_->FORM_OnBeforeClosePage(as<qpdfium_page>(handle_), as<qpdfium_form>(form_));
  api_->FPDF_ClosePage(as<qpdfium_page>(handle_));
}

float Page::width() const { return api_->FPDF_GetPageWidthF(as<qpdfium_page>(handle_)); }
float Page::height() const { return api_->FPDF_GetPageHeightF(as<qpdfium_page>(handle_)); }

Result<TextPage, std::string> Page::load_text_page() const {
  FPDF_TEXTPAGE tp = api_->FPDFText_LoadPage(as<qpdfium_page>(handle_));
  if (!tp) return std::unexpected(std::string("text page could not be loaded"));
  return TextPage(api_, tp);
}

PageObjects Page::objects() const { return PageObjects(api_, handle_, PageObjects::Owner::Page); }

// Stops at the first annotation that would draw. The hidden and no-view flags are not looked at
// here, unlike in drawn_annotations.
bool Page::has_annotation_with_appearance() const {
  auto* page = as<qpdfium_page>(handle_);
  const int count = api_->FPDFPage_GetAnnotCount(page);
  for (int i = 0; i < count; ++i) {
    FPDF_ANNOTATION annot = api_->FPDFPage_GetAnnot(page, i);
    if (!annot) continue;
    // The renderer makes an appearance for annotations that lack one (a
    // field filled by a program that leaves that to the viewer): only links
    // and pop-ups without /AP draw nothing.
    const int subtype = api_->FPDFAnnot_GetSubtype(annot);
    const bool drawn = api_->FPDFAnnot_HasKey(annot, "AP") != 0 ||
                       (subtype != FPDF_ANNOT_LINK && subtype != FPDF_ANNOT_POPUP);
    // Closed before the return below, so the early exit does not leak the handle.
    api_->FPDFPage_CloseAnnot(annot);
    if (drawn) return true;
  }
  return false;
}

// Collects annotations that are shown on screen, other than links and pop-ups, with their
// rectangle, value and appearance text. A part that cannot be read keeps its default and the
// annotation is still listed.
std::vector<DrawnAnnotation> Page::drawn_annotations() const {
  auto* page = as<qpdfium_page>(handle_);
  std::vector<DrawnAnnotation> out;
  const int count = api_->FPDFPage_GetAnnotCount(page);
  for (int i = 0; i < count; ++i) {
    FPDF_ANNOTATION annot = api_->FPDFPage_GetAnnot(page, i);
    if (!annot) continue;
    const int subtype = api_->FPDFAnnot_GetSubtype(annot);
    const int flags = api_->FPDFAnnot_GetFlags(annot);
    const bool shown = (flags & (FPDF_ANNOT_FLAG_HIDDEN | FPDF_ANNOT_FLAG_NOVIEW)) == 0;
    if (!shown || subtype == FPDF_ANNOT_LINK || subtype == FPDF_ANNOT_POPUP) {
      api_->FPDFPage_CloseAnnot(annot);
      continue;
    }
    DrawnAnnotation a;
    a.widget = subtype == FPDF_ANNOT_WIDGET;
    FS_RECTF r{};
    if (api_->FPDFAnnot_GetRect(annot, &r)) a.rect = PdfRect{r.left, r.bottom, r.right, r.top};
    // Field values are read through the form environment, so a document without one goes straight
    // to the fallback below.
    if (a.widget && form_) {
      a.value = read_utf16_value([&](unsigned short* buffer, unsigned long length) {
        return api_->FPDFAnnot_GetFormFieldValue(as<qpdfium_form>(form_), annot, buffer, length);
      });
    }
    // Serves annotations that are not fields, and also fields whose value came back empty.
    if (a.value.empty()) {
      a.value = read_utf16_value([&](unsigned short* buffer, unsigned long length) {
        return api_->FPDFAnnot_GetStringValue(annot, "Contents", buffer, length);
      });
    }
    // The TextPage takes over the handle and closes it when the annotation record is destroyed.
    if (FPDF_TEXTPAGE text = api_->FPDFAnnot_LoadAppearanceTextPage(page, annot)) a.appearance.emplace(TextPage(api_, text));
    api_->FPDFPage_CloseAnnot(annot);
    out.push_back(std::move(a));
  }
  return out;
}

Result<RgbaBitmap, std::string> Page::render_rgba(int width, int height) const {
  return render_region_rgba(width, height, 0, 0, width, height);
}

// Renders one rectangle of a page scaled to page_width by page_height pixels. Left and top count
// from the upper left corner of that scaled page, so a large page can be drawn piece by piece
// without a bitmap of the whole.
Result<RgbaBitmap, std::string> Page::render_region_rgba(int page_width, int page_height, int left, int top,
                                                         int width, int height) const {
  // Comparing with page_width - width avoids the overflow that left + width could reach. For a
  // page 1000 wide and a region 300 wide, left may be at most 700.
  if (page_width <= 0 || page_height <= 0 || left < 0 || top < 0 || width <= 0 || height <= 0 ||
      left > page_width - width || top > page_height - height) {
    return std::unexpected(std::string("region outside the page"));
  }
  FPDF_BITMAP bitmap = api_->FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, nullptr, 0);
  if (!bitmap) {
    return std::unexpected("could not create a " + std::to_string(width) + "x" + std::to_string(height) +
                           " bitmap");
  }
  auto* buffer = static_cast<std::uint8_t*>(api_->FPDFBitmap_GetBuffer(bitmap));
  // Takes ownership before the checks that follow, so each early return destroys the bitmap. The
  // sizes and stride are those PDFium reports.
  RgbaBitmap out(api_, bitmap, api_->FPDFBitmap_GetWidth(bitmap), api_->FPDFBitmap_GetHeight(bitmap),
                 api_->FPDFBitmap_GetStride(bitmap), buffer);
  if (!buffer) return std::unexpected(std::string("bitmap has no pixel buffer"));
  // Opaque white stands for the paper: the page is blended over what the bitmap already holds.
  if (!api_->FPDFBitmap_FillRect(bitmap, 0, 0, width, height, 0xFFFFFFFFu)) {
    return std::unexpected(std::string("could not fill the bitmap"));
  }
  auto* page = as<qpdfium_page>(handle_);
  // The bitmap is created as BGRA, and the reversed byte order makes the stored bytes RGBA.
  // Annotations are drawn too.
  const int flags = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;
  // The whole page is placed at a negative offset and clipped by the bitmap: with left = 100, page
  // column 100 lands in bitmap column 0.
  api_->FPDF_RenderPageBitmap(bitmap, page, -left, -top, page_width, page_height, 0, flags);
  // Form fields are a separate pass over the page, which needs the same offsets, size and flags to
  // line up.
  if (form_) api_->FPDF_FFLDraw(as<qpdfium_form>(form_), bitmap, page, -left, -top, page_width, page_height, 0, flags);
  if (api_->FPDF_GetLastError() == FPDF_ERR_PAGE) return std::unexpected(std::string("page content error"));
  return out;
}

// Maps PDF page units to pixels of a page rendered at width by height, with the origin at the
// upper left. For a bitmap made by render_region_rgba, subtract its left and top.
std::optional<DevicePoint> Page::page_to_device(int width, int height, double x, double y) const {
  DevicePoint p;
  if (!api_->FPDF_PageToDevice(as<qpdfium_page>(handle_), 0, 0, width, height, 0, x, y, &p.x, &p.y)) {
    return std::nullopt;
  }
  return p;
}

// --- Document ---------------------------------------------------------------

Document::Document(Document&& other) noexcept
    : api_(other.api_), handle_(std::exchange(other.handle_, nullptr)), form_(std::exchange(other.form_, nullptr)) {}

Document::~Document() {
  // The form environment refers to the document, so it is shut down before the document closes.
  if (form_) api_->FPDFDOC_ExitFormFillEnvironment(as<qpdfium_form>(form_));
  if (handle_) api_->FPDF_CloseDocument(as<qpdfium_document>(handle_));
}

int Document::page_count() const { return std::max(0, api_->FPDF_GetPageCount(as<qpdfium_document>(handle_))); }

Result<Page, std::string> Document::load_page(int index) const {
  FPDF_PAGE page = api_->FPDF_LoadPage(as<qpdfium_document>(handle_), index);
  if (!page) return std::unexpected(last_error_text(*api_));
  // Pairs with the notice in the Page destructor. The page keeps the form pointer for that and for
  // drawing fields, but does not own it.
  if (form_) api_->FORM_OnAfterLoadPage(page, as<qpdfium_form>(form_));
  return Page(api_, page, form_);
}

// --- Pdfium -----------------------------------------------------------------

Pdfium::Pdfium(std::unique_ptr<Loaded> loaded) : loaded_(std::move(loaded)) {}
// Defaulted here, where Loaded is a complete type, as destroying the unique_ptr needs. Moving
// keeps the Loaded object at its address, so pointers to its function table held by documents stay
// valid.
Pdfium::Pdfium(Pdfium&&) noexcept = default;
Pdfium& Pdfium::operator=(Pdfium&&) noexcept = default;
Pdfium::~Pdfium() = default;

// Opens a document from memory without a password. PDFium's contract is that the buffer stays
// valid until the document is closed, so the caller keeps the bytes alive that long. This Pdfium's
// loaded library must outlive the document too.
Result<Document, std::string> Pdfium::load_document(std::span<const std::uint8_t> bytes) const {
  const PdfiumApi& api = loaded_->api;
  FPDF_DOCUMENT doc = api.FPDF_LoadMemDocument64(bytes.data(), bytes.size(), nullptr);
  if (!doc) return std::unexpected(last_error_text(api));
  // Stays null for a document without a form or when the environment cannot be created, and the
  // form steps elsewhere are then skipped.
  void* form = nullptr;
  if (api.FPDF_GetFormType(doc) != FORMTYPE_NONE) {
    FPDF_FORMFILLINFO info{};
    info.version = 2;
    form = api.FPDFDOC_InitFormFillEnvironment(doc, &info);
  }
  return Document(&api, doc, form);
}

}  // namespace quorvel::pdf
