// One run of the sidecar: parse the command line, read the input, do the
// mode's work and return the JSON to print, or the failure message. In the
// image-stream mode the documents go to `stream_output` as they are made and
// the JSON returned is empty.
#pragma once

#include "sidecar_error.hpp"

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel_ocr {

std::expected<std::string, SidecarError> run(std::span<const std::string_view> args,
                                             const std::function<void(std::string_view)>& stream_output);

}  // namespace quorvel_ocr
