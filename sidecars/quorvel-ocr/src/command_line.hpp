// The command line: flags in any order, the last other argument is the path.
#pragma once

#include "sidecar_error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quorvel_ocr {

inline constexpr std::int64_t kDefaultThreshold = 30;

struct Settings {
  bool stdin_input = false;
  bool image = false;
  bool force_ocr = false;
  bool list_languages = false;
  // Images one after another on standard input, one JSON line for each
  // (image_stream.hpp); --image and --stdin are implied.
  bool image_stream = false;
  std::string path;
  std::int64_t threshold = kDefaultThreshold;
};

// Fails with the usage text only when there is no argument at all; a missing
// input is found when the input is read.
std::expected<Settings, SidecarError> parse_command_line(std::span<const std::string_view> args);

}  // namespace quorvel_ocr
