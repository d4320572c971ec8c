// The sidecar's failures. Every failure ends the run: its message (plus a
// line feed) goes to standard error and the exit status is 1.
#pragma once

#include <string>

namespace quorvel_ocr {

inline constexpr const char* kUsage =
    "Usage: quorvel-ocr [--stdin | <path>] [--image] [--force-ocr] [--list-languages]";

struct SidecarError {
  std::string detail;

  [[nodiscard]] const std::string& message() const noexcept { return detail; }

  static SidecarError invalid_args() { return {kUsage}; }
  static SidecarError vision_failed(const std::string& why) { return {"Vision OCR failed: " + why}; }
  static SidecarError unreadable_pdf() { return {"Failed to parse PDF document"}; }
  static SidecarError unreadable_image() { return {"Failed to decode image"}; }
  static SidecarError input_too_large() { return {"input too large (more than 256 MiB)"}; }
};

}  // namespace quorvel_ocr
