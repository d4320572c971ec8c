// Redaction bars as recognition reads them. A painted bar often comes back
// as a short run of letters ("Patient: ESS"), which the re-detection would
// take for a name; a reader sees only black there.
#pragma once

#include <quorvel/image/image.hpp>
#include <quorvel/ocr/records.hpp>

#include <string>

namespace quorvel::pdf::audit {

// The recognised text with every word that lies on solid dark pixels (most
// of its box) replaced by one black box character (U+2588), lines kept.
// `pixels` is the picture that was recognised.
std::string text_without_bar_readings(const ocr::OcrDocument& recognised, const image::ImageView& pixels);

// Whether most of the box is dark ink: a painted bar, not glyph strokes.
bool lies_on_bar(const ocr::NormBox& box, const image::ImageView& pixels);

}  // namespace quorvel::pdf::audit
