// Burn-in redaction, the irreversible export of Share Safe Mode: every page
// of the source is rendered to pixels, every place a redaction term occurs
// is painted opaque black, and a new PDF is assembled whose pages each hold
// nothing but that one picture. No text layer, annotation, link, form
// field, outline or metadata of the source survives; what the source showed
// survives only as pixels.
//
//   auto out = quorvel::pdf::burn_in::burn_in_redact_pdf(bytes, terms, ocr_pages, {}, 200);
//   if (!out) fail(out.error().message());   // nothing was produced
//   auto report = quorvel::pdf::audit::verify_pdf_no_leaks(out->bytes(), terms);
//
// Boxes come from three places per term: PDFium's search of the text layer,
// the page's characters (lower-cased, white space folded), and the stored
// words of the page's OcrPage (the words extraction found, OCR included).
// A term that can still be read on a page (in its text layer or its stored
// OCR text) but got no box there refuses the whole export with
// UnboxedTarget, unless the page has manual boxes. Terms shorter than two
// characters are ignored; two-character terms match whole words only.
#pragma once

#include "quorvel/pdf/burn_in_boxes.hpp"
#include "quorvel/pdf/error.hpp"
#include "quorvel/pdf/needles.hpp"

#include <quorvel/base/result.hpp>
#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/ocr/records.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvel::pdf::burn_in {

// Boxes painted on one page whatever the terms. Several entries may name
// the same page.
struct PageRedactionBoxes {
  std::size_t page = 0;  // 1-based
  std::vector<ocr::NormBox> boxes;
};

// `dpi` is limited to 150...300. Errors: PdfiumInit, Pdfium ("Failed to load
// PDF from memory: {}", "Page {n} could not be loaded", "Page {n} render
// failed: {}", "Unexpected RGBA buffer size on page {n}"), ImageEncoding,
// PdfAssembly, UnboxedTarget.
Result<WipedBuffer, PdfError> burn_in_redact_pdf(std::span<const std::uint8_t> pdf, std::span<const std::string> terms,
                                                 std::span<const ocr::OcrPage> ocr_pages,
                                                 std::span<const PageRedactionBoxes> manual_boxes,
                                                 std::uint16_t dpi);

}  // namespace quorvel::pdf::burn_in
