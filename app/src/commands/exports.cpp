// The export commands: the clean text as a text file, DOCX or PDF; the
// redacted PDF behind its leak audit; a restored AI answer. Each proposes a
// name, asks for a destination, refuses the source file itself and writes
// nothing on any failure.
#include "context.hpp"
#include "export_paths.hpp"

#include <quorvel/pdf/leak_audit_json.hpp>
#include <quorvel/share_safe/redacted_export.hpp>
#include <quorvel/share_safe/session_texts.hpp>
#include <quorvel/text/split.hpp>

#include "documents.hpp"

namespace quorvel::app::commands {

namespace {

constexpr std::string_view kNoCleanText = "No anonymized text to export";

// Returns a copy, and the lock ends with the if statement, so it is not held while the save dialog
// is open.
std::optional<std::filesystem::path> copy_source_path(AppState& state) {
  if (auto path = state.source_path.lock()) return **path;
  return std::nullopt;
}

enum class CleanFormat { Text, Docx, Pdf };

// The common course of the three clean exports: copy the clean text, ask for a destination, guard
// the source, build the bytes, write them. The reply is the number of bytes written, or null when
// the user cancelled.
CommandResultValue export_clean(Ctx& ctx, CleanFormat format) {
  WipedBuffer clean;
  {
    // The vault is locked for this block only. Held longer, it would make every other command that
    // needs the vault wait until the user closes the dialog.
    auto vault = ctx.state.vault->lock();
    if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
    if ((*vault)->clean_text().empty()) return std::unexpected(std::string(kNoCleanText));
    (*vault)->touch();
    // What gets saved is the text as it was when the export was requested, even if the session
    // changes while the dialog is open.
    clean.assign((*vault)->clean_text());
  }
  const auto source = copy_source_path(ctx.state);
  struct Shape {
    const char* extension;
    const char* filter;
    const char* write_error;
  };
  // Extension, filter and error prefix are chosen together, so the proposed name always fits the
  // filter.
  const Shape shape = format == CleanFormat::Text   ? Shape{"txt", "Plain Text", "Failed to write text file: "}
                      : format == CleanFormat::Docx ? Shape{"docx", "Word Document", "Failed to write DOCX: "}
                                                    : Shape{"pdf", "PDF", "Failed to write PDF: "};
  auto destination = pick_save_path(ctx, default_export_filename(source, "redacted", shape.extension), shape.filter,
                                    {shape.extension});
  if (!destination) return std::unexpected(destination.error());
  if (!*destination) return Json(nullptr);
  // Checked before anything is built, so a refused destination costs no conversion.
  if (auto guard = ensure_not_overwriting_source(source, **destination); !guard) return std::unexpected(guard.error());

  WipedBuffer bytes;
  if (format == CleanFormat::Text) {
    bytes = std::move(clean);
  } else {
    // The lambda refers to locals of this frame; that works because blocking hands back its result
    // before the function goes on.
    auto made = ctx.blocking([&]() -> std::expected<WipedBuffer, std::string> {
      if (format == CleanFormat::Docx) return make_docx(clean.view());
      return make_text_pdf(clean.view(), TextPdf::Clean);
    });
    // Comes before the error check, so the copy is wiped when the conversion failed as well.
    clean.wipe();
    if (!made) return std::unexpected(made.error());
    bytes = std::move(*made);
  }
  auto written = ctx.blocking([&] { return write_whole_file(**destination, bytes.view()); });
  if (!written) return std::unexpected(shape.write_error + written.error());
  // Counts bytes, not characters: a text of just "é" in UTF-8 reports 2.
  return Json(static_cast<std::uint64_t>(bytes.size()));
}

}  // namespace

CommandResultValue export_clean_text_file(Ctx& ctx, const ArgReader&) { return export_clean(ctx, CleanFormat::Text); }
CommandResultValue export_clean_docx(Ctx& ctx, const ArgReader&) { return export_clean(ctx, CleanFormat::Docx); }
CommandResultValue export_clean_pdf(Ctx& ctx, const ArgReader&) { return export_clean(ctx, CleanFormat::Pdf); }

// Works in two steps around the dialog. First the terms, the clean text and the generation number
// are taken from the session; after the dialog the document is fetched, provided the generation is
// still the same. The reply holds the byte count and the audit report, and is sent only when the
// audit passed.
CommandResultValue export_redacted_pdf(Ctx& ctx, const ArgReader& args) {
  auto mode_arg = args.optional_string("mode");
  // Both arguments are read before the session is touched, so a wrong type is reported without
  // opening a dialog.
  if (!mode_arg) return std::unexpected(mode_arg.error());
  auto dpi_arg = args.optional_u16("dpi");
  if (!dpi_arg) return std::unexpected(dpi_arg.error());
  const std::string mode = mode_arg->value_or("burn_in");
  const std::uint16_t dpi = dpi_arg->value_or(200);

  share_safe::SessionTexts texts;
  WipedBuffer clean;
  std::uint64_t generation = 0;
  {
    auto vault = ctx.state.vault->lock();
    if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
    if ((*vault)->clean_text().empty()) return std::unexpected(std::string(kNoCleanText));
    (*vault)->touch();
    texts = share_safe::session_texts((*vault)->source_text(), (*vault)->spans());
    clean.assign((*vault)->clean_text());
    // Read under the same vault lock as the terms and the clean text, so that the number belongs
    // to them.
    generation = ctx.state.document_generation.load();
  }
  const auto source = copy_source_path(ctx.state);
  auto destination = pick_save_path(ctx, default_export_filename(source, "redacted", "pdf"), "PDF", {"pdf"});
  if (!destination) return std::unexpected(destination.error());
  if (!*destination) return Json(nullptr);
  if (auto guard = ensure_not_overwriting_source(source, **destination); !guard) return std::unexpected(guard.error());

  auto exported = ctx.blocking([&]() -> std::expected<share_safe::RedactedExport, std::string> {
    // The document read after the dialog must be the one the terms came
    // from: a scrub that ran meanwhile refuses the export.
    std::optional<WipedBuffer> document;
    std::vector<ocr::OcrPage> pages;
    std::optional<core::ScrubOptions> options;
    {
      // Held over the comparison and the three copies, so that document, pages and options come
      // from one scrub. It is released before the export itself, which can take long and works on
      // the copies.
      std::lock_guard no_scrub_now(ctx.state.scrub_gate);
      // If 4 was remembered above and 5 is read now, the terms belong to an earlier document and
      // could miss text in the present one.
      if (ctx.state.document_generation.load() != generation) {
        return std::unexpected(std::string(
            "The session changed while the save dialog was open. Export again to save the current document."));
      }
      if (auto held = ctx.state.source_document_bytes.lock()) document = **held;
      if (auto held = ctx.state.source_ocr_pages.lock()) pages = **held;
      if (auto held = ctx.state.session_scrub_options.lock()) options = **held;
    }
    // Without the session's rules the audit could not look for what the
    // scrub missed: no export rather than a weaker check.
    if (!options) {
      if (document) document->wipe();
      return std::unexpected(
          std::string("The session's detection settings are unavailable. Scrub the document again to export it."));
    }
    share_safe::ExportSource input;
    // Burning in needs the original bytes. Without them, or with any other mode, the export starts
    // from the clean text, and pages and dpi are not used.
    if (mode == "burn_in" && document) {
      input.document = document->bytes();
      input.ocr_pages = pages;
      input.dpi = dpi;
    } else {
      input.clean_text = clean.view();
    }
    auto done = share_safe::export_redacted_pdf(input, texts, *options, **destination);
    // The buffers are wiped once the export has returned, whether or not it succeeded.
    if (document) document->wipe();
    clean.wipe();
    if (!done) {
      // Only a failure at the write stage gets the prefix; other stages pass their own message on
      // unchanged.
      if (done.error().stage == share_safe::ExportError::Stage::Write)
        return std::unexpected("Failed to write PDF: " + done.error().message);
      return std::unexpected(std::move(done.error().message));
    }
    return std::move(*done);
  });
  // Covers the early returns in the lambda, which leave before the wipe there.
  clean.wipe();
  if (!exported) return std::unexpected(exported.error());
  const pdf::LeakAuditReport& report = exported->report;
  // An export can return a report and still not have passed; the page then gets an error with the
  // details of the findings, joined as "first; second".
  if (!report.passed) {
    std::string details;
    for (const pdf::LeakFinding& finding : report.findings) {
      if (!details.empty()) details += "; ";
      details += finding.detail;
    }
    return std::unexpected("Post-export leak audit failed: " + details);
  }
  Json response = Json::object();
  response["bytesWritten"] = exported->bytes_written;
  response["audit"] = pdf::leak_audit_report_json(report);
  return response;
}

// Saves a text the page hands in, not one from the session. The session supplies only the source
// path, for the proposed name and the guard.
CommandResultValue export_restored_document(Ctx& ctx, const ArgReader& args) {
  auto text_arg = args.required("text");
  if (!text_arg) return std::unexpected(text_arg.error());
  if (!(*text_arg)->is_string()) return std::unexpected(args.error("text", invalid_type(**text_arg, "a string")));
  auto format = args.string("format");
  if (!format) return std::unexpected(format.error());
  // A reference to the string inside the arguments, not another copy of the text. It stays valid
  // for the whole command, because run_command wipes the arguments only afterwards.
  const std::string& restored = (*text_arg)->get_ref<const std::string&>();

  // Trimming serves the test alone; the text is saved with its outer white space.
  if (text::trim_white_space(restored).empty()) return std::unexpected(std::string("No restored text to save"));
  // A vault that cannot be locked does not stop this export, since nothing is read from it.
  if (auto vault = ctx.state.vault->lock()) (*vault)->touch();
  struct Shape {
    std::string_view format;
    const char* filter;
  };
  constexpr Shape kShapes[] = {{"md", "Markdown"}, {"txt", "Plain Text"}, {"docx", "Word Document"}, {"pdf", "PDF Document"}};
  const Shape* shape = nullptr;
  for (const Shape& s : kShapes) {
    // The match is exact, so "PDF" is unsupported. The same string then becomes the file
    // extension.
    if (s.format == *format) shape = &s;
  }
  if (shape == nullptr) return std::unexpected("Unsupported export format: " + *format);

  const auto source = copy_source_path(ctx.state);
  // The "restored" suffix also selects the Restored label when the source gives no usable name.
  auto destination = pick_save_path(ctx, default_export_filename(source, "restored", *format), shape->filter, {*format});
  if (!destination) return std::unexpected(destination.error());
  if (!*destination) return Json(nullptr);
  if (auto guard = ensure_not_overwriting_source(source, **destination); !guard) return std::unexpected(guard.error());

  WipedBuffer bytes;
  if (*format == "md" || *format == "txt") {
    // Markdown and plain text are written as they came; the two formats differ only in extension
    // and filter.
    bytes.assign(restored);
  } else {
    WipedBuffer text_copy = WipedBuffer::from(restored);
    auto made = ctx.blocking([&]() -> std::expected<WipedBuffer, std::string> {
      if (*format == "docx") return make_docx(text_copy.view());
      return make_text_pdf(text_copy.view(), TextPdf::Restored);
    });
    // Wiped before the result is looked at, so a failed conversion leaves no copy here either.
    text_copy.wipe();
    if (!made) return std::unexpected(made.error());
    bytes = std::move(*made);
  }
  auto written = ctx.blocking([&] { return write_whole_file(**destination, bytes.view()); });
  if (!written) return std::unexpected("Failed to write file: " + written.error());
  return Json(static_cast<std::uint64_t>(bytes.size()));
}

}  // namespace quorvel::app::commands
