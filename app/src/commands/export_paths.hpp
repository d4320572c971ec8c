// The helpers the export commands share: the proposed file name, the save
// dialog and the guard against overwriting the document the session came
// from. Also the whole-file write every export ends with.
#pragma once

#include "context.hpp"

#include <quorvel/vault/session_vault.hpp>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app::commands {

// "{stem}_{suffix}.{extension}" from the source's file stem (trimmed), or
// "Quorvel_{Redacted|Restored}_{YYYY-MM-DD}.{extension}" (local date) when
// there is no source or its stem is blank or not UTF-8.
std::string default_export_filename(const std::optional<std::filesystem::path>& source, std::string_view suffix,
                                    std::string_view extension);

// The save dialog with the proposed name and one filter; none when cancelled.
// A URL answer that is not a local file: "Invalid save path: URL is not a valid path".
std::expected<std::optional<std::filesystem::path>, std::string> pick_save_path(Ctx& ctx, std::string default_name,
                                                                                std::string filter_name,
                                                                                std::vector<std::string> extensions);

// Refuses a destination that is the source file (compared as canonical
// paths, so links and other spellings of the folder do not get through).
std::expected<void, std::string> ensure_not_overwriting_source(const std::optional<std::filesystem::path>& source,
                                                               const std::filesystem::path& destination);

// Writes the whole file atomically (quorvel/base/file.hpp): a failed write
// leaves no half-written file. The error is the system's text.
std::expected<void, std::string> write_whole_file(const std::filesystem::path& destination, std::string_view bytes);

// The terms the redacted export burns in and audits, by the rule of
// share_safe::session_texts: the trimmed text of each active span of at
// least two characters, longest first (stable), neighbouring duplicates
// dropped.
std::vector<std::string> redaction_terms(const quorvel::vault::SessionVault& vault);

}  // namespace quorvel::app::commands
