// Reading a whole file into wiped memory (document bytes are sensitive).
#pragma once

#include <quorvel/base/wiped_buffer.hpp>

#include <expected>
#include <filesystem>
#include <string>

namespace quorvel::app {

// The error is the system's text.
std::expected<WipedBuffer, std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace quorvel::app
