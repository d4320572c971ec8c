// The scrub pipeline and the two text scrubs (pasted text, clipboard).
#include "pipeline.hpp"
#include "records.hpp"

#include <quorvel/app/model_manager.hpp>
#include <quorvel/core/scrub.hpp>
#include <quorvel/packs/detect.hpp>
#include <quorvel/text/split.hpp>

#include <ctime>

namespace quorvel::app::commands {

core::CalendarDate local_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 become year 2025 and month 3. A date
  // that make_date refuses becomes a default CalendarDate.
  return core::make_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(core::CalendarDate{});
}

void emit_progress(Ctx& ctx, std::string_view stage, std::optional<std::uint64_t> page_count,
                   std::optional<bool> ocr_used) {
  ctx.emit("scrub-progress", progress_json(stage, page_count, ocr_used));
}

// Works on the shared state, so the caller holds its lock. Detection runs only in auto mode with
// at least two visible packs; otherwise the current pack stays, unless exactly one pack is visible
// and it is a different one.
void decide_domain(ActiveDomainState& domain, std::string_view text, const std::vector<std::string>& visible,
                   const packs::PackRegistry& registry) {
  if (domain.auto_mode && visible.size() >= 2) {
    std::string detected = packs::detect_domain_pack(text, visible).pack_id;
    domain.primary_pack = detected;
    // The preset follows the detected pack on each automatic scrub, replacing whatever preset was
    // active before.
    domain.active_preset = default_preset_for_pack(registry, detected);
    domain.auto_detected_pack = std::move(detected);
    return;
  }
  // With fewer than two packs there is nothing to detect between. Auto mode is switched off in the
  // shared state, so it stays off for later scrubs until something else sets it. An empty list
  // leaves primary_pack alone.
  if (visible.size() < 2) {
    domain.auto_mode = false;
    if (visible.size() == 1 && domain.primary_pack != visible.front()) {
      domain.primary_pack = visible.front();
      domain.active_preset = default_preset_for_pack(registry, domain.primary_pack);
    }
  }
  // A preset already chosen for an unchanged pack survives; only a missing one is filled in. The
  // detected pack is then cleared so that an earlier automatic result is not reported for this
  // scrub.
  if (!domain.active_preset) domain.active_preset = default_preset_for_pack(registry, domain.primary_pack);
  domain.auto_detected_pack.reset();
}

// Does not take scrub_gate itself: store_and_scrub and scrub_without_document hold it, which keeps
// their change to the document slots and this run together. The domain decision of step 3 stays in
// the shared state even when a later step fails.
CommandResultValue run_scrub_pipeline(Ctx& ctx, std::string_view text, const core::CalendarDate& reference_date,
                                      bool ocr_used, std::optional<std::uint64_t> page_count) {
  AppState& state = ctx.state;

  // 1. Model: loaded lazily by the first scrub that finds a model folder. A
  // model that fails to load leaves the rule-based pass to run alone; the
  // engine holder keeps the reason for the status.
  if (auto model = model_manager::resolve_model_dir_with_id(state.settings_dir())) {
    // Checked first so that "loading_model" is sent only when a load is really attempted.
    if (!state.engine->is_loaded()) {
      emit_progress(ctx, "loading_model", page_count, ocr_used);
      (void)state.engine->ensure_loaded(model->dir);
    }
  }
  emit_progress(ctx, "scrubbing", page_count, ocr_used);

  // 2. Settings, copied and released at once.
  std::vector<std::string> visible{"general"};
  // If the settings lock fails, these defaults stand and the scrub goes on.
  core::ClinicalDateMode date_mode = core::ClinicalDateMode::MonthYear;
  if (auto settings = state.settings->lock()) {
    visible = (*settings)->visible_packs;
    date_mode = (*settings)->clinical_date_mode;
  }

  // 3. Active domain.
  ActiveDomainState used;
  {
    auto domain = state.active_domain.lock();
    if (!domain) return std::unexpected(std::string(kActiveDomainLockPoisoned));
    decide_domain(**domain, text, visible, *state.pack_registry);
    // The copy keeps configuration and response on the same decision, even if the shared domain
    // changes once the lock is released.
    used = **domain;
  }

  // 4. Configuration.
  auto merged = state.pack_registry->resolve_merged(
      used.primary_pack, used.active_preset ? std::optional<std::string_view>(*used.active_preset) : std::nullopt);
  if (!merged) return std::unexpected(merged.error().message());

  core::ScrubOptions options;
  // merged is not moved from, because ingest_ai_safe reads it again in step 6.
  options.pack = *merged;
  options.reference_date = reference_date;
  options.clinical_date_mode = date_mode;

  // 5. Detection, holding the engine for the whole run.
  std::optional<core::ScrubResult> result;
  {
    // Unlike a failed model load, a failed lock ends the scrub. The block lets go of the engine
    // before the vault is locked.
    auto engine = state.engine->lock();
    if (!engine) return std::unexpected(engine.error());
    auto scrubbed = core::scrub_with_engine(text, options, engine->engine());
    if (!scrubbed) return std::unexpected(scrubbed.error().message());
    result = std::move(*scrubbed);
  }

  // 6. The new session, and the response from the vault as it now is.
  if (auto used_options = state.session_scrub_options.lock()) **used_options = options;
  auto vault = state.vault->lock();
  if (!vault) {
    // The vault never received this result, so its two texts are zeroed here before the strings
    // are freed. Using capacity instead of size also covers bytes left beyond the current end.
    secure_zero(result->original_text.data(), result->original_text.capacity());
    secure_zero(result->clean_text.data(), result->clean_text.capacity());
    return std::unexpected(std::string(kVaultLockPoisoned));
  }
  (*vault)->ingest_ai_safe(std::move(*result), ocr_used, page_count, &*merged);
  // A successful scrub raises the counter twice, once when the slots change and once here, so only
  // a difference is meaningful, not the size of the step.
  state.document_generation.fetch_add(1);
  // Built while the vault lock is still held, so the response describes exactly the session just
  // ingested.
  std::string response = scrub_session_response_text(**vault, used, ocr_used, page_count);
  emit_progress(ctx, "done", page_count, ocr_used);
  return CommandOutput::written(std::move(response));
}

namespace {

// "%Y-%m-%d" naming a real day; anything else is today.
core::CalendarDate reference_date_from(const std::optional<std::string>& iso) {
  if (iso) {
    if (auto date = core::parse_date_layout(*iso, core::DateLayout::YearMonthDayDash)) return *date;
  }
  return local_today();
}

// Text scrubs run with no document: the slots are emptied first.
CommandResultValue scrub_without_document(Ctx& ctx, std::string_view text, const core::CalendarDate& date) {
  // Shares scrub_gate with the file scrubs, so pasted text cannot slip in between a file being
  // stored and being scrubbed. If the pipeline fails, the slots stay empty while the vault keeps
  // its previous session.
  return ctx.blocking([&]() -> CommandResultValue {
    std::lock_guard whole_scrub(ctx.state.scrub_gate);
    clear_document_slots(ctx.state);
    ctx.state.document_generation.fetch_add(1);
    return run_scrub_pipeline(ctx, text, date, false, std::nullopt);
  });
}

}  // namespace

CommandResultValue scrub_text(Ctx& ctx, const ArgReader& args) {
  auto req = args.required("req");
  if (!req) return std::unexpected(req.error());
  auto fields = args.record("req", *req);  // kScrubTextRequest (requests.hpp)
  if (!fields) return std::unexpected(fields.error());
  // The text is read in place: it may be the size of a whole document.
  const Json& text_value = *(*fields)["text"];
  // The type is checked by hand because get_ref below needs a real string and the converting
  // reader is bypassed.
  if (!text_value.is_string()) return std::unexpected(args.error("req", invalid_type(text_value, "a string")));
  auto anchor = fields->optional_as("anchorDateIso", json_to_string);
  if (!anchor) return std::unexpected(args.error(anchor.error()));
  if (auto hint = fields->optional_as("languageHint", json_to_string); !hint) {
    return std::unexpected(args.error(hint.error()));
  }
  return scrub_without_document(ctx, text_value.get_ref<const std::string&>(), reference_date_from(*anchor));
}

CommandResultValue scrub_clipboard(Ctx& ctx, const ArgReader& args) {
  if (const Json* req = args.optional("req")) {
    auto fields = args.record("req", req);  // kScrubClipboardRequest (requests.hpp)
    if (!fields) return std::unexpected(fields.error());
    if (auto hint = fields->optional_as("languageHint", json_to_string); !hint) {
      return std::unexpected(args.error(hint.error()));
    }
  }
  auto clipboard = ctx.host.read_clipboard_text();
  if (!clipboard) return std::unexpected("Clipboard read error: " + clipboard.error());
  // Trimming serves only this test; the scrub gets the text untrimmed. Refusing here, before
  // scrub_without_document, leaves the current document slots as they were.
  if (text::trim_white_space(clipboard->view()).empty()) return std::unexpected(std::string("Clipboard is empty"));
  return scrub_without_document(ctx, clipboard->view(), local_today());
}

}  // namespace quorvel::app::commands
