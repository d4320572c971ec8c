// Newly typeset text PDFs: the clean PDF (the clean text with its
// placeholder tags) and the restored PDF (an AI answer after restoring).
// The text is parsed into layout blocks, laid out on A4 pages and drawn with
// the built-in DejaVu Sans faces, embedded as subsets; every placeholder tag
// is drawn in teal on a tinted box.
//
//   auto pdf = clean_text::generate_clean_pdf(clean_text);
//   if (!pdf) return fail(pdf.error());   // a display text, e.g. "Failed to finalize PDF: ..."
//   write_file(out, pdf->view());
//
// The document information holds exactly a title and the producer "Quorvel".
// `generate_clean_pdf_without_info` writes the clean variant with no document
// information and no XMP metadata at all (the redacted export's clean-text
// route, whose leak audit reports any title).
#pragma once

#include "quorvel/base/wiped_buffer.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace quorvel::pdf::clean_text {

enum class DocumentInfo {
  TitleAndProducer,
  None,  // no /Info dictionary and no /Metadata stream
};

// The bytes of a complete PDF file, or the error text shown to the user.
std::expected<WipedBuffer, std::string> generate_text_pdf(std::string_view text, bool restored,
                                                          DocumentInfo info = DocumentInfo::TitleAndProducer);

inline std::expected<WipedBuffer, std::string> generate_clean_pdf(std::string_view text) {
  return generate_text_pdf(text, false);
}
inline std::expected<WipedBuffer, std::string> generate_restored_pdf(std::string_view text) {
  return generate_text_pdf(text, true);
}
inline std::expected<WipedBuffer, std::string> generate_clean_pdf_without_info(std::string_view text) {
  return generate_text_pdf(text, false, DocumentInfo::None);
}

// The fixed texts of each variant.
struct TextPdfTexts {
  std::string_view title;
  std::string_view header_subtitle;
  std::string_view footer;
};
TextPdfTexts text_pdf_texts(bool restored);

}  // namespace quorvel::pdf::clean_text
