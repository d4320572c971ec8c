/*
 * Runs the PDF library's extraction over the bytes and reduces its error to the display text,
 * which ingest_bytes then wraps as an Ocr error.
 */
#include "pdf_ingest.hpp"

#include <quorvel/pdf/extract.hpp>

namespace quorvel::ingest {

std::expected<ocr::OcrDocument, std::string> extract_pdf(const WipedBuffer& bytes, const ocr::OcrProvider& provider,
                                                         bool verify_text_layer) {
  auto doc = pdf::extract::extract_pdf_document(bytes.bytes(), provider, {.verify_text_layer = verify_text_layer});
  if (!doc) return std::unexpected(doc.error().message());
  return std::move(*doc);
}

}  // namespace quorvel::ingest
