// One run of the sidecar: parse the command line, read the input, do the
// mode's work and return the JSON to print, or the failure message.
#pragma once

#include "sidecar_error.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quorvel_ocr {

std::expected<std::string, SidecarError> run(std::span<const std::string_view> args);

}  // namespace quorvel_ocr
