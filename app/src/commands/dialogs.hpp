// Turning a dialog's answer into a local path.
#pragma once

#include <quorvel/app/host.hpp>

#include <expected>
#include <filesystem>
#include <string>

namespace quorvel::app::commands {

// A path as it is; a file URL whose host is empty or "localhost" as its
// decoded path; any other URL is an error ("URL is not a valid path").
std::expected<std::filesystem::path, std::string> choice_to_path(const DialogChoice& choice);

// Paths go to the page as UTF-8 text; bytes that are not valid UTF-8 become
// U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace quorvel::app::commands
