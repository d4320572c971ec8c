// PdfError: what every PDF operation of quorvel_pdf returns on failure.
// `message()` is what the user sees; the export commands pass it on as
// their error and ingest wraps it once more. Plain data: move it anywhere.
//
//   return std::unexpected(PdfError::pdfium("Failed to load PDF from memory: " + why));
//   PdfError::unboxed_target("ward 7", 3).message()
//     == "Unboxed redaction target 'ward 7' on page 3: aborting export to prevent unredacted leak"
#pragma once

#include <cstddef>
#include <string>

namespace quorvel::pdf {

struct PdfError {
  enum class Kind {
    PdfiumInit,      // "PDFium initialization error: {}"  library not found or not bindable
    Pdfium,          // "PDFium error: {}"                 document/page load, render, buffer size
    ImageEncoding,   // "Image encoding error: {}"         PNG encode/decode, RGBA wrap
    PdfAssembly,     // "qpdf PDF assembly error: {}"      the PDF writer refused an image, size or document
    Ocr,             // "OCR error: {}"                    OCR of a page failed during extraction
    UnboxedTarget,   // term + page, see above
    LeakAudit,       // "Post-export leak audit error: {}" the audit could not be carried out
  };

  Kind kind = Kind::Pdfium;
  std::string text;       // every kind but UnboxedTarget
  std::string term;       // UnboxedTarget only
  std::size_t page = 0;   // UnboxedTarget only, 1-based

  static PdfError pdfium_init(std::string text) { return {Kind::PdfiumInit, std::move(text), {}, 0}; }
  static PdfError pdfium(std::string text) { return {Kind::Pdfium, std::move(text), {}, 0}; }
  static PdfError image_encoding(std::string text) { return {Kind::ImageEncoding, std::move(text), {}, 0}; }
  static PdfError pdf_assembly(std::string text) { return {Kind::PdfAssembly, std::move(text), {}, 0}; }
  static PdfError ocr(std::string text) { return {Kind::Ocr, std::move(text), {}, 0}; }
  static PdfError unboxed_target(std::string term, std::size_t page) {
    return {Kind::UnboxedTarget, {}, std::move(term), page};
  }
  static PdfError leak_audit(std::string text) { return {Kind::LeakAudit, std::move(text), {}, 0}; }

  [[nodiscard]] std::string message() const;

  friend bool operator==(const PdfError&, const PdfError&) = default;
};

}  // namespace quorvel::pdf
