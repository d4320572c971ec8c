// The OCR client's failures. `message()` is what the user sees; callers
// pass it on unchanged (ingest wraps it as "OCR error: {}").
#pragma once

#include <string>

namespace quorvel::ocr {

struct OcrError {
  enum class Kind {
    Unavailable,    // the sidecar executable cannot be found
    Execution,      // it cannot be started or fed, waiting fails, or it exits unsuccessfully
    InvalidOutput,  // its standard output is not the expected JSON
  };

  Kind kind = Kind::Execution;
  std::string detail;

  static OcrError unavailable(std::string detail) { return {Kind::Unavailable, std::move(detail)}; }
  static OcrError execution(std::string detail) { return {Kind::Execution, std::move(detail)}; }
  static OcrError invalid_output(std::string detail) { return {Kind::InvalidOutput, std::move(detail)}; }

  // "OCR provider unavailable: {}", "OCR execution failed: {}", "invalid OCR output: {}"
  [[nodiscard]] std::string message() const;

  friend bool operator==(const OcrError&, const OcrError&) = default;
};

}  // namespace quorvel::ocr
