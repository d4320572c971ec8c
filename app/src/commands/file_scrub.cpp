// The file scrubs: a file the user approved is read (any supported kind,
// or a PDF on its own road), its bytes, OCR pages and canonical path are
// kept for the exports, and the scrub pipeline runs on its text.
#include "documents.hpp"
#include "pipeline.hpp"

#include <quorvel/app/input_paths.hpp>
#include <quorvel/app/model_manager.hpp>

namespace quorvel::app::commands {

namespace {

// The document slots take the new file (each step skipped when its lock is
// poisoned); the previous bytes are zeroed first.
void store_document(AppState& state, std::optional<WipedBuffer> bytes, std::vector<ocr::OcrPage> pages,
                    const std::filesystem::path& canonical) {
  if (auto held = state.source_document_bytes.lock()) {
    if (**held) (**held)->wipe();
    **held = std::move(bytes);
  }
  if (bytes) bytes->wipe();
  if (auto held = state.source_ocr_pages.lock()) **held = std::move(pages);
  if (auto held = state.source_path.lock()) **held = canonical;
  state.document_generation.fetch_add(1);
}

// Stores the document and runs the pipeline as one step that no other
// scrub interleaves with. When the pipeline fails, the vault still holds
// the previous session: the slots are emptied again so that no export can
// burn that session's terms into this file's pages.
CommandResultValue store_and_scrub(Ctx& ctx, std::optional<WipedBuffer> bytes, std::vector<ocr::OcrPage> pages,
                                   const std::filesystem::path& canonical, std::string_view text, bool ocr_used,
                                   std::optional<std::uint64_t> page_count) {
  return ctx.blocking([&]() -> CommandResultValue {
    std::lock_guard whole_scrub(ctx.state.scrub_gate);
    store_document(ctx.state, std::move(bytes), std::move(pages), canonical);
    auto response = run_scrub_pipeline(ctx, text, local_today(), ocr_used, page_count);
    if (!response) {
      clear_document_slots(ctx.state);
      ctx.state.document_generation.fetch_add(1);
    }
    return response;
  });
}

}  // namespace

CommandResultValue scrub_file(Ctx& ctx, const ArgReader& args) {
  auto path_arg = args.string("path");
  if (!path_arg) return std::unexpected(path_arg.error());
  if (auto hint = args.optional_string("languageHint"); !hint) return std::unexpected(hint.error());
  auto canonical = verify_approved_input_path(ctx.state, *path_arg);
  if (!canonical) return std::unexpected(canonical.error());

  emit_progress(ctx, "extracting_pdf", std::nullopt, std::nullopt);
  auto document = ctx.blocking([&] { return ingest_document(*canonical); });
  if (!document) return std::unexpected(document.error());
  emit_progress(ctx, "pdf_extracted", document->page_count, document->ocr_used);
  auto response = store_and_scrub(ctx, std::move(document->original_bytes), std::move(document->pages), *canonical,
                                  document->text.view(), document->ocr_used, document->page_count);
  document->text.wipe();
  return response;
}

CommandResultValue scrub_pdf(Ctx& ctx, const ArgReader& args) {
  auto req = args.required("req");
  if (!req) return std::unexpected(req.error());
  auto fields = args.record("req", *req);  // kScrubPdfRequest (requests.hpp)
  if (!fields) return std::unexpected(fields.error());
  auto path_arg = fields->as("path", json_to_string);
  if (!path_arg) return std::unexpected(args.error(path_arg.error()));
  if (auto hint = fields->optional_as("languageHint", json_to_string); !hint) {
    return std::unexpected(args.error(hint.error()));
  }
  auto canonical = verify_approved_input_path(ctx.state, *path_arg);
  if (!canonical) return std::unexpected(canonical.error());

  emit_progress(ctx, "extracting_pdf", std::nullopt, std::nullopt);
  std::optional<std::filesystem::path> model_dir;
  if (!ctx.state.engine->is_loaded()) {
    if (auto model = model_manager::resolve_model_dir_with_id(ctx.state.settings_dir())) model_dir = model->dir;
  }

  struct Extracted {
    WipedBuffer bytes;
    ocr::OcrDocument document;
  };
  // The file is read once: the stored bytes are exactly what was extracted.
  auto extraction = ctx.spawn_blocking([path = *canonical]() -> std::expected<Extracted, std::string> {
    auto bytes = read_pdf_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    auto document = extract_pdf(bytes->bytes());
    if (!document) {
      bytes->wipe();
      return std::unexpected(document.error());
    }
    return Extracted{std::move(*bytes), std::move(*document)};
  });
  std::optional<std::future<std::expected<std::expected<void, std::string>, std::string>>> load;
  if (model_dir) {
    load = ctx.spawn_blocking([engine = ctx.state.engine, dir = *model_dir] { return engine->ensure_loaded(dir); });
  }
  auto extracted = extraction.get();
  // A model that fails to load leaves the rule-based pass to run alone (the
  // engine holder keeps the reason for the status).
  if (load) (void)load->get();
  if (!extracted) return std::unexpected(extracted.error());
  if (!*extracted) return std::unexpected(extracted->error());
  Extracted& got = **extracted;
  const std::uint64_t page_count = got.document.page_count;
  emit_progress(ctx, "pdf_extracted", page_count, got.document.ocr_used);
  WipedBuffer text = WipedBuffer::from(got.document.combined_text);
  secure_zero(got.document.combined_text.data(), got.document.combined_text.capacity());
  auto response = store_and_scrub(ctx, std::move(got.bytes), std::move(got.document.pages), *canonical, text.view(),
                                  got.document.ocr_used, page_count);
  text.wipe();
  return response;
}

}  // namespace quorvel::app::commands
