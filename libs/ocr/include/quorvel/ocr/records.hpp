// The records in which pages, words and boxes travel between components.
// Produced by an OcrProvider (from the OCR sidecar's output) and by PDF text
// extraction; read by ingest, the scrub pipeline, burn-in and the leak audit.
// Plain owned data: copy them freely.
#pragma once

#include "quorvel/ocr/coords.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::ocr {

struct OcrWord {
  std::string text;                 // no surrounding whitespace
  std::optional<float> confidence;  // 0..1 for recognised words; none for a PDF's text layer
  NormBox bbox;
};

struct OcrPage {
  std::size_t page = 0;    // 1-based
  std::string text;        // lines separated by '\n'
  float width_pt = 0.0f;   // points for PDF pages, pixels for images
  float height_pt = 0.0f;
  std::vector<OcrWord> words;  // reading order; may be empty
  std::string mode;        // "digital", "vision-ocr"; PDF extraction also "ocr", "mixed"
};

struct OcrDocument {
  std::vector<OcrPage> pages;
  std::string combined_text;  // joined by the producer (form feeds from the sidecar)
  std::size_t page_count = 0;
  bool ocr_used = false;
};

// One recognition language as offered to the user.
struct OcrLanguageStatus {
  std::string code;          // "en", "fr", "nl", "de"
  std::string display_name;  // "English", ...
  bool available = false;

  friend bool operator==(const OcrLanguageStatus&, const OcrLanguageStatus&) = default;
};

}  // namespace quorvel::ocr
