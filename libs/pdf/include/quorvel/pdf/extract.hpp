// PDF text and word-box extraction: the bytes of a PDF become OCR records
// (quorvel/ocr/records.hpp), one OcrPage per page. Pages with a usable text
// layer are read through PDFium; pages with fewer than 30 visible characters,
// with an image, with an annotation that has an appearance, or with text
// drawn as glyph outlines are rendered at 200 dpi, normalised for
// recognition and sent to the OCR provider, several pages at once (one
// image session per worker thread); a page that renders as one flat colour
// is not sent at all.
//
// What annotations show is read too: every drawn annotation's appearance
// text (a filled field's value, a note), else its field value or /Contents,
// joins the page as layer words boxed in display coordinates; and the
// annotations' rectangles are recognised again on their own crops, whose
// new lines join the page text. A page whose layer disagrees with what
// recognition reads (a broken /ToUnicode map) takes the recognised text.
//
//   auto provider = quorvel::ocr::default_ocr_provider();
//   auto doc = quorvel::pdf::extract::extract_pdf_document(bytes, *provider);
//   if (!doc) fail(doc.error().message());
//   // For a redacted export, check digital pages' layers as well:
//   auto checked = extract_pdf_document(bytes, *provider, {.verify_text_layer = true});
//
// The helpers below serve burn-in and the leak audit as well.
#pragma once

#include "quorvel/pdf/error.hpp"
#include "quorvel/pdf/pdfium.hpp"

#include <quorvel/base/result.hpp>
#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/ocr/provider.hpp>
#include <quorvel/ocr/records.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::pdf::extract {

inline constexpr std::size_t kOcrThreshold = 30;    // non-white-space characters
inline constexpr std::uint16_t kOcrDpi = 200;
inline constexpr unsigned kMaxFormDepth = 8;

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// max(1, round(max(size, 1.0) × scale)) per side, halves away from zero; a
// NaN size counts as 1.0. `scale` is dpi / 72 in single precision.
PixelSize page_pixel_size(float width_pt, float height_pt, float scale);

struct ExtractOptions {
  std::size_t ocr_workers = 0;  // pages recognised at once; 0: as the cores and memory allow
  // Also check every digital page's layer against recognition of a sample
  // of its words (one small recognition call a page), and read the pages
  // whose layer disagrees from their pixels. For the redacted export, where
  // a layer that reads "Pbaprear" for "Concerne" would leave the page
  // unscrubbed.
  bool verify_text_layer = false;
};

// Fails only with PdfiumInit (the loader's error), Pdfium ("Failed to load PDF
// from memory: {}", "Failed to load PDF page {n}", render errors),
// ImageEncoding, or Ocr ("Page {n} OCR failed: {}"); with several failing
// pages, the first one's error (pages whose layer failed its check are read
// again after all the others).
Result<ocr::OcrDocument, PdfError> extract_pdf_document(std::span<const std::uint8_t> pdf,
                                                        const ocr::OcrProvider& provider);
Result<ocr::OcrDocument, PdfError> extract_pdf_document(std::span<const std::uint8_t> pdf,
                                                        const ocr::OcrProvider& provider, const ExtractOptions& options);

// The page at `dpi` (limited to 72…300) as PNG bytes (RGBA, 8 bits).
Result<WipedBuffer, PdfError> render_page_to_png(const Page& page, std::uint16_t dpi);
// The same, with grey levels stretched so that light ink (60% grey) and
// text on coloured boxes read as dark on white: what recognition is given,
// in extraction and in the leak audit. None when the page renders as one
// flat colour (blank): there is nothing to read.
Result<std::optional<WipedBuffer>, PdfError> render_page_for_recognition(const Page& page, std::uint16_t dpi);

// A rectangle in page points to a box normalised to the displayed page
// (origin top-left) through page-to-device for px_w × px_h; none when a side
// is 0, a conversion fails or the box has no area.
std::optional<ocr::NormBox> pdf_rect_to_norm_box(const Page& page, const PdfRect& rect, std::uint32_t px_w,
                                                 std::uint32_t px_h);

// An image among the objects, or inside forms nested at most 8 deep below
// `depth` (depth > 8 gives false). Objects that cannot be read count as an
// image, so such a page is recognised rather than trusted.
bool objects_iter_contains_image(const PageObjects& objects, unsigned depth);

// White-space-separated pieces (Unicode White_Space) joined by one blank,
// then full Unicode lower-casing.
std::string normalize_ws_lower(std::string_view text);

}  // namespace quorvel::pdf::extract
