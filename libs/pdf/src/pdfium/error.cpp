/*
 * Builds the readable message for an error from its kind, putting a fixed prefix before the detail
 * text.
 */
#include "quorvel/pdf/error.hpp"

namespace quorvel::pdf {

std::string PdfError::message() const {
  switch (kind) {
    case Kind::PdfiumInit: return "PDFium initialization error: " + text;
    case Kind::Pdfium: return "PDFium error: " + text;
    case Kind::ImageEncoding: return "Image encoding error: " + text;
    case Kind::PdfAssembly: return "qpdf PDF assembly error: " + text;
    case Kind::Ocr: return "OCR error: " + text;
    // The one kind built from the term and page fields; its text field is not used.
    case Kind::UnboxedTarget:
      return "Unboxed redaction target '" + term + "' on page " + std::to_string(page) +
             ": aborting export to prevent unredacted leak";
    case Kind::LeakAudit: return "Post-export leak audit error: " + text;
  }
  // Reached only when kind holds none of the listed values.
  return text;
}

}  // namespace quorvel::pdf
