// The JSON records the commands send to the page, with their fixed key
// order; every key is always written (an absent value as null).
#pragma once

#include <quorvel/app/app_state.hpp>
#include <quorvel/base/json.hpp>
#include <quorvel/vault/session_vault.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::app::commands {

// {"primaryPack","activePreset","autoMode","autoDetectedPack"}
Json active_domain_json(const ActiveDomainState& domain);

// ScrubSessionResponse from the vault as it is now:
// {"originalText","cleanText","spans","stats","activeDomain"}, the stats
// {"pass1Ms","pass2Ms","directCount","indirectCount","ocrUsed","pageCount"}.
Json scrub_session_response_json(const quorvel::vault::SessionVault& vault, const ActiveDomainState& domain,
                                 bool ocr_used, std::optional<std::uint64_t> page_count);

// The same record written straight to compact JSON text, byte for byte what
// dump_json of the value above gives, without building the value (a scrub
// response carries the whole document twice and every span).
std::string scrub_session_response_text(const quorvel::vault::SessionVault& vault, const ActiveDomainState& domain,
                                        bool ocr_used, std::optional<std::uint64_t> page_count);

// SpanUpdateResponse {"cleanText","spans","directCount","indirectCount"},
// the counts taken over the whole span list.
Json span_update_response_json(const quorvel::vault::SessionVault& vault);

// ScrubProgressEvent {"stage","pageCount","ocrUsed"}.
Json progress_json(std::string_view stage, std::optional<std::uint64_t> page_count, std::optional<bool> ocr_used);

}  // namespace quorvel::app::commands
