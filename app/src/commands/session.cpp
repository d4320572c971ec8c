// The session commands: the placeholder map, restoring an AI answer,
// copying the clean text, and wiping the session.
#include "context.hpp"

#include <quorvel/app/shell_actions.hpp>
#include <quorvel/vault/vault_json.hpp>

namespace quorvel::app::commands {

CommandResultValue get_vault_entries(Ctx& ctx, const ArgReader&) {
  auto vault = ctx.state.vault->lock();
  if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
  // The lock lasts until the JSON is built, so the entries cannot change halfway through.
  auto entries = (*vault)->entries();
  return quorvel::vault::vault_entries_json(entries);
}

CommandResultValue restore_response(Ctx& ctx, const ArgReader& args) {
  auto answer = args.required("responseText");
  if (!answer) return std::unexpected(answer.error());
  // Arguments are checked before the vault is locked, so a bad request never reaches touch().
  if (!(*answer)->is_string()) return std::unexpected(args.error("responseText", invalid_type(**answer, "a string")));
  auto vault = ctx.state.vault->lock();
  if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
  (*vault)->touch();
  return quorvel::vault::rehydrate_result_json((*vault)->rehydrate((*answer)->get_ref<const std::string&>()));
}

CommandResultValue copy_clean_text(Ctx& ctx, const ArgReader&) {
  auto vault = ctx.state.vault->lock();
  if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
  const std::string_view clean = (*vault)->clean_text();
  // Refused before the write, so the clipboard keeps its present content.
  if (clean.empty()) return std::unexpected(std::string("No anonymized text to copy"));
  // Held across the write, so the copied text cannot change meanwhile.
  if (auto written = ctx.host.write_clipboard_text(clean); !written) {
    return std::unexpected("Clipboard write failed: " + written.error());
  }
  (*vault)->touch();
  // The size is in bytes, not characters: in UTF-8 an "é" adds 2.
  return Json(static_cast<std::uint64_t>(clean.size()));
}

CommandResultValue clear_memory(Ctx& ctx, const ArgReader&) {
  {
    // The vault goes first: if its lock fails, nothing else is cleared and no event is sent. The
    // inner block releases it before the other locks are taken.
    auto vault = ctx.state.vault->lock();
    if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
    (*vault)->zeroize();
  }
  clear_document_slots(ctx.state);
  // Forgetting the approvals means a file must be approved again before a file scrub accepts its
  // path.
  if (auto approved = ctx.state.approved_input_paths.lock()) (*approved)->clear();
  reset_active_domain(ctx.state);
  // Sent last, so a listener that reacts by asking for state finds the vault already emptied.
  ctx.host.emit("vault-cleared", "null");
  return Json(true);
}

}  // namespace quorvel::app::commands
