// The PDF branch of ingest: text and word boxes from PDF extraction, with
// OCR of the pages that need it.
#pragma once

#include "quorvel/base/wiped_buffer.hpp"
#include "quorvel/ocr/provider.hpp"
#include "quorvel/ocr/records.hpp"

#include <expected>
#include <string>

namespace quorvel::ingest {

// The extraction's document, or the display text of its error.
std::expected<ocr::OcrDocument, std::string> extract_pdf(const WipedBuffer& bytes, const ocr::OcrProvider& provider,
                                                         bool verify_text_layer);

}  // namespace quorvel::ingest
