// Input-path approval: the file scrubs read only files the user chose in
// the open dialog or dropped on the window. Both functions compare
// canonical paths (absolute, symbolic links resolved), so a path that the
// page invents, or an approved path whose file was since replaced by a link
// elsewhere, is refused.
//
//   approve_input_path(state, picked);                    // open dialog, drop
//   auto path = verify_approved_input_path(state, sent);  // scrub_file, scrub_pdf
//   if (!path) return std::unexpected(path.error());
//   read(*path);                                          // never the page's text
#pragma once

#include <quorvel/app/app_state.hpp>

#include <expected>
#include <filesystem>
#include <string>

namespace quorvel::app {

// Adds the file's canonical path to the approved set and returns it.
// "Failed to resolve input file path: {}" / "approved_input_paths lock poisoned".
std::expected<std::filesystem::path, std::string> approve_input_path(AppState& state,
                                                                      const std::filesystem::path& path);

// The canonical path when it is in the approved set; else "Access denied:
// file path was not approved via open dialog or drag-and-drop." (or one of
// the two texts above).
std::expected<std::filesystem::path, std::string> verify_approved_input_path(AppState& state,
                                                                              const std::filesystem::path& path);

}  // namespace quorvel::app
