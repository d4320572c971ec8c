// AppState: all mutable state the back end shares between calls, created
// once at start-up and shared by the shell and every command until the
// process ends. Every field sits behind its own lock (poison_mutex.hpp) and
// is taken one at a time; the pack registry is read-only and needs none.
//
//   AppState state(settings::load_settings(), std::make_shared<packs::PackRegistry>(packs::PackRegistry::builtin()));
//   if (auto v = state.vault->lock()) (*v)->touch();
//   else return std::unexpected(std::string(kVaultLockPoisoned));
//
// The three document slots (bytes, OCR pages, path) describe the last file
// scrubbed, together: a file scrub sets them, a text scrub and every wipe
// clear them. Their poisoned locks are never reported: writers skip the
// step and readers see nothing.
#pragma once

#include <quorvel/app/poison_mutex.hpp>
#include <quorvel/app/settings.hpp>
#include <quorvel/app/engine_state.hpp>
#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/core/types.hpp>
#include <quorvel/ocr/records.hpp>
#include <quorvel/packs/packs.hpp>
#include <quorvel/vault/session_vault.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app {

inline constexpr std::string_view kVaultLockPoisoned = "vault lock poisoned";
inline constexpr std::string_view kSettingsLockPoisoned = "settings lock poisoned";
inline constexpr std::string_view kActiveDomainLockPoisoned = "active_domain lock poisoned";
inline constexpr std::string_view kApprovedPathsLockPoisoned = "approved_input_paths lock poisoned";

// The domain the next scrub uses. JSON keys: primaryPack, activePreset,
// autoMode, autoDetectedPack.
struct ActiveDomainState {
  std::string primary_pack = "general";
  std::optional<std::string> active_preset;
  bool auto_mode = false;
  std::optional<std::string> auto_detected_pack;  // what the last automatic detection chose
  friend bool operator==(const ActiveDomainState&, const ActiveDomainState&) = default;
};

struct AppState {
  // Empty vault, empty document slots, no approvals; the active domain from
  // `settings` by the starting-domain rule. `engine` null: a new holder.
  AppState(AppSettings settings, std::shared_ptr<const packs::PackRegistry> registry,
           std::shared_ptr<EngineState> engine = nullptr);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  std::shared_ptr<Guarded<quorvel::vault::SessionVault>> vault;
  std::shared_ptr<EngineState> engine;
  std::shared_ptr<Guarded<AppSettings>> settings;
  std::shared_ptr<const packs::PackRegistry> pack_registry;
  Guarded<ActiveDomainState> active_domain;
  Guarded<std::optional<WipedBuffer>> source_document_bytes;  // wiped before it is replaced or cleared
  Guarded<std::vector<ocr::OcrPage>> source_ocr_pages;
  Guarded<std::optional<std::filesystem::path>> source_path;  // canonical
  Guarded<std::set<std::filesystem::path>> approved_input_paths;  // canonical
  // What the session in the vault was scrubbed with (pack, preset, date
  // settings): the redacted export's audit detects again with the same
  // rules. Set by every scrub that fills the vault, under `scrub_gate`.
  Guarded<std::optional<core::ScrubOptions>> session_scrub_options;

  // The settings folder (settings file and models/). Empty: the process's
  // settings::app_support_dir(), as in the desktop program; tests and the
  // headless host point it elsewhere.
  std::filesystem::path data_dir;
  [[nodiscard]] std::filesystem::path settings_dir() const;

  // Whole scrubs run one at a time: each holds this from the moment it
  // touches the document slots until its session is in the vault, so the
  // slots and the session always describe the same document.
  std::mutex scrub_gate;
  // Changes whenever a scrub replaces the document slots or the session; a
  // redacted export compares it before and after its save dialog.
  std::atomic<std::uint64_t> document_generation{0};
};

// The rule for a pack's preset when none is chosen: "be-gp" for "medical"
// when that pack has it, else the pack's smallest preset id in byte order,
// else none (unknown pack, or no presets). PackRegistry::default_preset,
// which quorvel-scrub applies too.
std::optional<std::string> default_preset_for_pack(const packs::PackRegistry& registry, std::string_view pack_id);

// The active domain that start-up and every reset derive from the settings:
// with automatic detection on and several visible packs, the default domain
// in automatic mode; otherwise the primary pack with its preset (or its
// default preset). Never a detected pack.
ActiveDomainState starting_domain(const AppSettings& settings, const packs::PackRegistry& registry);

// Emptying the three document slots, each under its own lock (skipped when
// poisoned); the bytes are zeroed, spare capacity included.
void clear_document_slots(AppState& state);

}  // namespace quorvel::app
