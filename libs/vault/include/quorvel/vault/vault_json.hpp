// JSON forms of what the vault hands out, with their fixed key order:
//   VaultEntryDto      {"placeholder","original"}
//   RehydrateResult    {"restoredText","restorations","unknownPlaceholders"}
//   RestorationSpan    {"startByte","endByte","startUtf16","endUtf16","placeholder","original"}
//   UnknownPlaceholder {"placeholder","startByte","endByte","startUtf16","endUtf16"}
// Kept apart from session_vault.hpp because the JSON header is heavy.
#pragma once

#include <quorvel/base/json.hpp>
#include <quorvel/vault/session_vault.hpp>

#include <span>

namespace quorvel::vault {

Json vault_entry_json(const VaultEntryDto& entry);
Json vault_entries_json(std::span<const VaultEntryDto> entries);
Json restoration_span_json(const RestorationSpan& span);
Json unknown_placeholder_json(const UnknownPlaceholder& unknown);
Json rehydrate_result_json(const RehydrateResult& result);

}  // namespace quorvel::vault
