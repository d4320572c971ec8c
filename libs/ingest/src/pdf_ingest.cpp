#include "pdf_ingest.hpp"

namespace quorvel::ingest {

// PDF extraction arrives with the PDF engine; until then a PDF fails closed.
std::expected<ocr::OcrDocument, std::string> extract_pdf(const WipedBuffer&, const ocr::OcrProvider&) {
  return std::unexpected(std::string("PDF text extraction is not available in this build"));
}

}  // namespace quorvel::ingest
