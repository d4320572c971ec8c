/*
 * Builds the text of an OcrError as a fixed prefix chosen by kind, followed by detail; an unlisted
 * kind reads as an execution failure.
 */
#include "quorvel/ocr/error.hpp"

namespace quorvel::ocr {

std::string OcrError::message() const {
  switch (kind) {
    case Kind::Unavailable:
      return "OCR provider unavailable: " + detail;
    case Kind::Execution:
      return "OCR execution failed: " + detail;
    case Kind::InvalidOutput:
      return "invalid OCR output: " + detail;
  }
  return "OCR execution failed: " + detail;
}

}  // namespace quorvel::ocr
