// The failures of document ingest and of the clean DOCX writer. The display
// text is what the user sees; it names the kind of failure and the reader's
// own message, never the document's content.
#pragma once

#include <string>

namespace quorvel::ingest {

struct IngestError {
  enum class Kind {
    UnsupportedFormat,  // detail: the lower-cased extension, or empty
    Io,                 // detail: the operating system's message
    Ocr,                // detail: the display text of the OCR or PDF error
    Docx,               // detail: the ZIP or XML reader's message
    InvalidUtf8,        // detail: the decoder's message (names the byte position)
    TooLarge,           // detail: the size limit ("256 MiB")
  };

  Kind kind = Kind::Io;
  std::string detail;

  static IngestError unsupported_format(std::string ext) { return {Kind::UnsupportedFormat, std::move(ext)}; }
  static IngestError io(std::string message) { return {Kind::Io, std::move(message)}; }
  static IngestError ocr(std::string message) { return {Kind::Ocr, std::move(message)}; }
  static IngestError docx(std::string message) { return {Kind::Docx, std::move(message)}; }
  static IngestError invalid_utf8(std::string message) { return {Kind::InvalidUtf8, std::move(message)}; }
  static IngestError too_large(std::string limit) { return {Kind::TooLarge, std::move(limit)}; }

  // "unsupported file format: {}", "I/O error: {}", "OCR error: {}",
  // "DOCX archive error: {}", "invalid UTF-8 text: {}",
  // "file too large (more than {})"
  [[nodiscard]] std::string message() const;

  friend bool operator==(const IngestError&, const IngestError&) = default;
};

}  // namespace quorvel::ingest
