// The output document. Member order follows the records; readers must not
// depend on it. Boxes are normalised to the recognised image with the origin
// at the bottom-left, unclamped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_ocr {

struct RawWordBox {
  std::string text;
  double x = 0, y = 0, width = 0, height = 0;
  std::optional<float> confidence;
};

struct PageResult {
  std::uint64_t page = 0;
  std::string mode;  // "digital" or "vision-ocr"
  std::string text;
  double width_pt = 0, height_pt = 0;
  std::vector<RawWordBox> words;
};

struct OcrOutput {
  std::uint64_t page_count = 0;
  bool ocr_used = false;
  std::vector<PageResult> pages;
  std::string combined_text;
};

// Compact JSON on one line, slashes unescaped, no trailing line feed.
std::string encode_output(const OcrOutput& output);
std::string encode_languages(const std::vector<std::string>& identifiers);

}  // namespace quorvel_ocr
