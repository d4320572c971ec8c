// The two document modes and the language mode.
#pragma once

#include "output.hpp"
#include "recognizer.hpp"
#include "sidecar_error.hpp"

#include <cstdint>
#include <expected>
#include <span>

namespace quorvel_ocr {

// One image: one page, always recognised; a TIFF gives one page a frame,
// their texts joined by form feeds.
std::expected<OcrOutput, SidecarError> run_image_mode(std::span<const std::uint8_t> input, Recognizer& recognizer);

// A PDF: pages with fewer than `threshold` visible characters of their own
// text (or every page with `force_ocr`) are rendered at 200 dpi and recognised.
std::expected<OcrOutput, SidecarError> run_pdf_mode(std::span<const std::uint8_t> input, std::int64_t threshold,
                                                    bool force_ocr, Recognizer& recognizer);

}  // namespace quorvel_ocr
