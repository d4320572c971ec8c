// Internal pieces of the sidecar provider shared by its calls and its
// image session.
#pragma once

#include "quorvel/ocr/sidecar_provider.hpp"

#include <expected>
#include <filesystem>
#include <memory>

namespace quorvel::ocr::detail {

// The first of the settings' candidates that exists.
std::expected<std::filesystem::path, OcrError> locate_sidecar(const SidecarSettings& settings);

std::unique_ptr<OcrImageSession> open_sidecar_session(const SidecarSettings& settings);

}  // namespace quorvel::ocr::detail
