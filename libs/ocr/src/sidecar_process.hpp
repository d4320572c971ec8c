// Runs the sidecar as a child process: one call, one child, always reaped.
#pragma once

#include "quorvel/base/wiped_buffer.hpp"
#include "quorvel/ocr/error.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::ocr::detail {

// Starts `executable` with `args`, feeds `input` to its standard input (or
// lets it inherit ours when there is none), collects both output streams and
// waits for it. Returns its standard output when it exits with status 0.
std::expected<WipedBuffer, OcrError> run_sidecar(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& args,
                                                 std::optional<std::span<const std::uint8_t>> input,
                                                 std::chrono::milliseconds time_limit);

// The sidecar's standard error as the user sees it: UTF-8 with invalid
// sequences replaced by U+FFFD, leading and trailing white space removed.
std::string error_output_text(std::string_view raw);

}  // namespace quorvel::ocr::detail
