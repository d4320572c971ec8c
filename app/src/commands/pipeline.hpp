// The scrub pipeline every scrub command runs on its document's text, and
// the helpers the file scrubs share with the text scrubs.
#pragma once

#include "context.hpp"

#include <quorvel/core/calendar.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::app::commands {

// Model (load when a model folder exists), settings copy, domain decision,
// configuration, detection under the engine lock, then the new session in
// the vault and the response built from it. Runs on a blocking-pool thread
// and blocks it; emits "loading_model" (when it loads), "scrubbing" and
// "done". A failure leaves the vault as it was.
CommandResultValue run_scrub_pipeline(Ctx& ctx, std::string_view text, const core::CalendarDate& reference_date,
                                      bool ocr_used, std::optional<std::uint64_t> page_count);

// Broadcasts "scrub-progress"; never fails.
void emit_progress(Ctx& ctx, std::string_view stage, std::optional<std::uint64_t> page_count,
                   std::optional<bool> ocr_used);

// Today in the local time zone.
core::CalendarDate local_today();

// The domain decision of one scrub, applied to `domain` in place; the
// scrub then resolves `domain.primary_pack` with `domain.active_preset`.
void decide_domain(ActiveDomainState& domain, std::string_view text, const std::vector<std::string>& visible,
                   const packs::PackRegistry& registry);

}  // namespace quorvel::app::commands
