/*
 * Takes an export from a proposed name to a file on disk. A command asks default_export_filename
 * for a name, passes it to pick_save_path, checks the answer with ensure_not_overwriting_source
 * and only then calls write_whole_file. The order matters: the dialog accepts any path, and the
 * write replaces what is there, so the guard between them is what protects the source. Errors
 * travel as text ready for the page.
 */
#include "export_paths.hpp"
#include "dialogs.hpp"
#include "pipeline.hpp"

#include <quorvel/base/file.hpp>
#include <quorvel/share_safe/session_texts.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace quorvel::app::commands {

namespace {

// Month and day are padded with zeros, so March 7 ends in 03-07 and names sort by date.
std::string date_text(const core::CalendarDate& date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year), static_cast<unsigned>(date.month),
                static_cast<unsigned>(date.day));
  return buf;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads b as far as a is long. The
  // casts are needed since tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string default_export_filename(const std::optional<std::filesystem::path>& source, std::string_view suffix,
                                    std::string_view extension) {
  if (source) {
    // stem() drops only the last extension: "report.final.pdf" with "redacted" and "docx" gives
    // "report.final_redacted.docx".
    const std::string stem = source->stem().native();
    if (text::is_valid_utf8(stem)) {
      std::string_view trimmed = text::trim_white_space(stem);
      if (!trimmed.empty()) return std::string(trimmed) + "_" + std::string(suffix) + "." + std::string(extension);
    }
  }
  // Any suffix other than "restored" falls back to the Redacted label.
  const char* label = equals_ignoring_ascii_case(suffix, "restored") ? "Restored" : "Redacted";
  return "Quorvel_" + std::string(label) + "_" + date_text(local_today()) + "." + std::string(extension);
}

// Has three outcomes to tell apart: an error, an empty optional when the user cancelled, and a
// path. Callers test the outer value first, then the inner one.
std::expected<std::optional<std::filesystem::path>, std::string> pick_save_path(Ctx& ctx, std::string default_name,
                                                                                std::string filter_name,
                                                                                std::vector<std::string> extensions) {
  DialogRequest request{DialogKind::SaveFile, std::move(default_name),
                        {FileFilter{std::move(filter_name), std::move(extensions)}}};
  auto choice = ctx.blocking([&] { return ctx.host.show_dialog(request); });
  if (!choice) return std::unexpected(choice.error());
  if (!*choice) return std::optional<std::filesystem::path>();
  auto path = choice_to_path(**choice);
  if (!path) return std::unexpected("Invalid save path: " + path.error());
  return std::optional<std::filesystem::path>(std::move(*path));
}

std::expected<void, std::string> ensure_not_overwriting_source(const std::optional<std::filesystem::path>& source,
                                                               const std::filesystem::path& destination) {
  if (!source) return {};
  std::error_code error;
  std::filesystem::path source_form = std::filesystem::canonical(*source, error);
  // A source that was moved or deleted since it was read cannot be resolved; its stored spelling
  // is compared instead of failing the export.
  if (error) source_form = *source;

  std::filesystem::path destination_form;
  error.clear();
  // canonical() needs an existing file. For a new one only the folder is resolved and the name
  // added: "/tmp/link/new.pdf", with link leading to /data, becomes "/data/new.pdf".
  if (std::filesystem::exists(destination, error)) {
    destination_form = std::filesystem::canonical(destination, error);
    if (error) return std::unexpected("Failed to resolve destination path: " + error.message());
  } else {
    std::filesystem::path parent = destination.parent_path();
    // A bare "out.pdf" has an empty parent, which canonical() cannot resolve; it means the current
    // folder.
    if (parent.empty()) parent = ".";
    error.clear();
    std::filesystem::path folder = std::filesystem::canonical(parent, error);
    if (error) return std::unexpected("Failed to resolve destination folder: " + error.message());
    // A path ending in a slash names a folder, with nothing to append.
    if (!destination.has_filename()) return std::unexpected(std::string("Destination path must include a filename"));
    destination_form = folder / destination.filename();
  }
  if (source_form == destination_form) {
    return std::unexpected(std::string(
        "Refusing to overwrite the original source file. Please choose a different filename or location."));
  }
  return {};
}

std::expected<void, std::string> write_whole_file(const std::filesystem::path& destination, std::string_view bytes) {
  if (auto written = write_file_atomically(destination, bytes); !written) {
    return std::unexpected(written.error().message());
  }
  return {};
}

std::vector<std::string> redaction_terms(const quorvel::vault::SessionVault& vault) {
  share_safe::SessionTexts texts = share_safe::session_texts(vault.source_text(), vault.spans());
  // A returned member is not moved implicitly; without std::move the list would be copied.
  return std::move(texts.terms);
}

}  // namespace quorvel::app::commands
