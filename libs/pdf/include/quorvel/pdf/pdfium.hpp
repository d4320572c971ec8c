// The PDFium operations the PDF code relies on, as RAII handles over the
// bound library (see pdfium_loader.hpp for getting an instance).
//
//   auto pdfium = pdfium_loader::load_pdfium();              // holds the process-wide lock
//   auto doc = pdfium->load_document(bytes);                 // bytes must outlive doc
//   for (int i = 0; i < doc->page_count(); ++i) {
//     auto page = doc->load_page(i);                         // error text on failure
//     float w = page->width(), h = page->height();           // points
//     if (auto text = page->load_text_page()) {
//       for (int c = 0; c < text->char_count(); ++c) {
//         char32_t u = text->unicode(c);                     // may be 0 or no scalar value
//         std::optional<PdfRect> box = text->best_char_box(c);   // loose, else tight
//       }
//       auto matches = text->find_all("ward 7");             // case-insensitive, not whole-word
//     }
//     bool images = extract::objects_iter_contains_image(page->objects(), 0);
//     auto bitmap = page->render_rgba(px_w, px_h);            // white, upright, fields drawn
//     auto device = page->page_to_device(px_w, px_h, x, y);   // whole pixels, y down
//   }
//
// Coordinates (PdfRect, page_to_device input) are points with the origin at
// the bottom-left corner of the page as displayed (crop box, after /Rotate),
// the same space as width() and height().
//
// Lifetime: handles refer to their parent, so keep the order of the
// declarations — Pdfium, then Document, Page, TextPage / RgbaBitmap — and let
// them go in reverse. Calls are made from the thread that loaded the instance.
#pragma once

#include <quorvel/base/result.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::pdf {

struct PdfiumApi;  // the bound entry points (src/pdfium_api.hpp)

// left, bottom, right, top in points, bottom-left origin.
struct PdfRect {
  double left = 0.0;
  double bottom = 0.0;
  double right = 0.0;
  double top = 0.0;
  friend bool operator==(const PdfRect&, const PdfRect&) = default;
};

struct DevicePoint {
  int x = 0;  // pixels from the left
  int y = 0;  // pixels from the top
};

enum class PageObjectType { Unknown, Text, Path, Image, Shading, Form };

class PageObjects;

// One object of a page or of a form XObject.
class PageObject {
 public:
  [[nodiscard]] PageObjectType type() const;
  // A form XObject's own objects (read on first use); empty for other types.
  [[nodiscard]] PageObjects form_objects() const;
  // Paths: how many of the segments are Bézier curves, and whether the path
  // is filled (0 and false for other types).
  [[nodiscard]] std::size_t bezier_segments() const;
  [[nodiscard]] bool is_filled() const;

 private:
  friend class PageObjects;
  PageObject(const PdfiumApi* api, void* handle) : api_(api), handle_(handle) {}
  const PdfiumApi* api_;
  void* handle_;
};

// The objects of a page or of a form, in content order. A view: valid while
// its page is open.
class PageObjects {
 public:
  // False when the content could not be read (damaged, or beyond the
  // decompression budget): callers must not take that for "no objects".
  [[nodiscard]] bool readable() const;
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] PageObject operator[](std::size_t index) const;

 private:
  friend class Page;
  friend class PageObject;
  enum class Owner { Page, Form };
  PageObjects(const PdfiumApi* api, void* owner, Owner kind) : api_(api), owner_(owner), kind_(kind) {}
  const PdfiumApi* api_;
  void* owner_;
  Owner kind_;
};

// One search match: its characters and the rectangles covering them.
struct SearchMatch {
  int char_index = 0;
  int char_count = 0;
  std::vector<PdfRect> rects;
};

class TextPage {
 public:
  TextPage(TextPage&&) noexcept;
  TextPage& operator=(TextPage&&) = delete;
  ~TextPage();

  [[nodiscard]] int char_count() const;
  // The character's value as PDFium reports it (0 and values that are not
  // Unicode scalar values happen: callers skip them).
  [[nodiscard]] char32_t unicode(int index) const;
  [[nodiscard]] std::optional<PdfRect> loose_char_box(int index) const;
  [[nodiscard]] std::optional<PdfRect> char_box(int index) const;
  // The loose box, else the tight one, else none.
  [[nodiscard]] std::optional<PdfRect> best_char_box(int index) const;
  // The name of the character's font; empty when it is not known.
  [[nodiscard]] std::string font_name(int index) const;
  // The text of the whole page area, UTF-8 (unpaired surrogates become U+FFFD).
  [[nodiscard]] std::string page_text() const;
  // Every match of `needle` (UTF-8), case-insensitive, not whole-word, from
  // the first character; the error text when the search cannot start.
  [[nodiscard]] Result<std::vector<SearchMatch>, std::string> find_all(std::string_view needle) const;

 private:
  friend class Page;
  TextPage(const PdfiumApi* api, void* handle) : api_(api), handle_(handle) {}
  const PdfiumApi* api_;
  void* handle_;
};

// An annotation the page draws (not hidden, not a link or pop-up), with
// what it shows as text.
struct DrawnAnnotation {
  bool widget = false;
  std::optional<PdfRect> rect;  // page space; none when it has no usable /Rect
  // A widget's field value when it is text, otherwise the annotation's
  // /Contents; may be empty.
  std::string value;
  // The text its appearance draws, characters with boxes in page space.
  std::optional<TextPage> appearance;
};

// A rendered page: RGBA, 4 bytes a pixel, rows top first, `stride()` bytes a
// row. The pixels are zeroed when the bitmap is destroyed.
class RgbaBitmap {
 public:
  RgbaBitmap(RgbaBitmap&&) noexcept;
  RgbaBitmap& operator=(RgbaBitmap&&) = delete;
  ~RgbaBitmap();

  [[nodiscard]] int width() const noexcept { return width_; }
  [[nodiscard]] int height() const noexcept { return height_; }
  [[nodiscard]] int stride() const noexcept { return stride_; }
  // stride × height bytes (writable: burn-in paints into them).
  [[nodiscard]] std::span<std::uint8_t> pixels() const noexcept;

 private:
  friend class Page;
  RgbaBitmap(const PdfiumApi* api, void* handle, int width, int height, int stride, std::uint8_t* buffer)
      : api_(api), handle_(handle), width_(width), height_(height), stride_(stride), buffer_(buffer) {}
  const PdfiumApi* api_;
  void* handle_;
  int width_;
  int height_;
  int stride_;
  std::uint8_t* buffer_;
};

class Page {
 public:
  Page(Page&&) noexcept;
  Page& operator=(Page&&) = delete;
  ~Page();

  [[nodiscard]] float width() const;   // points
  [[nodiscard]] float height() const;  // points
  // May fail; callers then treat the page as having no text.
  [[nodiscard]] Result<TextPage, std::string> load_text_page() const;
  [[nodiscard]] PageObjects objects() const;
  // Any annotation that is drawn into the page image but is not part of the
  // text layer: one with an appearance (/AP), or one the renderer makes an
  // appearance for (every subtype but links and pop-ups).
  [[nodiscard]] bool has_annotation_with_appearance() const;
  // Every annotation that is drawn into the page image, in /Annots order.
  [[nodiscard]] std::vector<DrawnAnnotation> drawn_annotations() const;
  // The page drawn at exactly width × height pixels on white, upright, form
  // fields drawn on top when the document has an interactive form.
  [[nodiscard]] Result<RgbaBitmap, std::string> render_rgba(int width, int height) const;
  // The part left, top, width × height (pixels) of the page as render_rgba
  // draws it at page_width × page_height: a small crop at a high
  // resolution without the whole page in memory.
  [[nodiscard]] Result<RgbaBitmap, std::string> render_region_rgba(int page_width, int page_height, int left,
                                                                   int top, int width, int height) const;
  // Page space to a device of width × height pixels at origin 0, 0,
  // rotation 0; none when the conversion fails.
  [[nodiscard]] std::optional<DevicePoint> page_to_device(int width, int height, double x, double y) const;

 private:
  friend class Document;
  Page(const PdfiumApi* api, void* handle, void* form) : api_(api), handle_(handle), form_(form) {}
  const PdfiumApi* api_;
  void* handle_;
  void* form_;  // the document's form environment, or null
};

class Document {
 public:
  Document(Document&&) noexcept;
  Document& operator=(Document&&) = delete;
  ~Document();

  [[nodiscard]] int page_count() const;
  [[nodiscard]] bool has_interactive_form() const noexcept { return form_ != nullptr; }
  // 0-based index; the error text when the page cannot be loaded.
  [[nodiscard]] Result<Page, std::string> load_page(int index) const;

 private:
  friend class Pdfium;
  Document(const PdfiumApi* api, void* handle, void* form) : api_(api), handle_(handle), form_(form) {}
  const PdfiumApi* api_;
  void* handle_;
  void* form_;
};

// A loaded, initialised PDFium; holds the process-wide PDFium lock until it
// is dropped. Get one from pdfium_loader::load_pdfium.
class Pdfium {
 public:
  struct Loaded;
  explicit Pdfium(std::unique_ptr<Loaded> loaded);
  Pdfium(Pdfium&&) noexcept;
  Pdfium& operator=(Pdfium&&) noexcept;
  ~Pdfium();  // library shutdown, then the shared library is closed, then the lock released

  // A document over `bytes` without a password; the bytes are not copied and
  // must outlive the document. The error text describes PDFium's error code.
  [[nodiscard]] Result<Document, std::string> load_document(std::span<const std::uint8_t> bytes) const;

 private:
  std::unique_ptr<Loaded> loaded_;
};

}  // namespace quorvel::pdf
