// SidecarOcrProvider runs the separate "quorvel-ocr" program for every call:
// flags on its command line, the document on its standard input, one JSON
// document on its standard output. Boxes come back with a bottom-left origin
// and are flipped and clamped into NormBox values here.
//
// The executable is looked up anew for every call, first beside the running
// program, then (development builds only) in the build tree. A call that
// takes longer than the time limit kills the child and fails with
// "OCR execution failed: quorvel-ocr timed out".
//
// Its image session runs one "quorvel-ocr --image-stream" for all the
// session's images (started by the first), the time limit counting per
// image; failures read as those of single calls. The child is ended with
// the session.
#pragma once

#include "quorvel/ocr/provider.hpp"

#include <chrono>
#include <filesystem>
#include <vector>

namespace quorvel::ocr {

// The places the sidecar is looked for, in order; the first that exists is used.
std::vector<std::filesystem::path> default_sidecar_candidates();

struct SidecarSettings {
  std::vector<std::filesystem::path> candidates = default_sidecar_candidates();
  std::chrono::milliseconds time_limit = std::chrono::minutes(10);
};

class SidecarOcrProvider final : public OcrProvider {
 public:
  SidecarOcrProvider() = default;
  explicit SidecarOcrProvider(SidecarSettings settings) : settings_(std::move(settings)) {}

  std::expected<OcrDocument, OcrError> ocr_pdf_bytes(std::span<const std::uint8_t> pdf,
                                                     bool force_ocr) const override;
  std::expected<OcrDocument, OcrError> ocr_image_bytes(
      std::span<const std::uint8_t> image) const override;
  std::unique_ptr<OcrImageSession> open_image_session() const override;
  std::expected<std::vector<OcrLanguageStatus>, OcrError> list_available_ocr_languages()
      const override;

 private:
  SidecarSettings settings_;
};

}  // namespace quorvel::ocr
