/*
 * Builds the display text by putting a fixed phrase for the kind around detail.
 */
#include "quorvel/ingest/error.hpp"

namespace quorvel::ingest {

std::string IngestError::message() const {
  switch (kind) {
    case Kind::UnsupportedFormat: return "unsupported file format: " + detail;
    case Kind::Io: return "I/O error: " + detail;
    case Kind::Ocr: return "OCR error: " + detail;
    case Kind::Docx: return "DOCX archive error: " + detail;
    case Kind::InvalidUtf8: return "invalid UTF-8 text: " + detail;
    case Kind::TooLarge: return "file too large (more than " + detail + ")";
  }
  // Reached only when kind holds a value outside the enumeration.
  return detail;
}

}  // namespace quorvel::ingest
