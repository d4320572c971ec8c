// The user's persisted settings: the record, its defaults and repairs, the
// per-user data folder, and reading and writing "settings.json".
//
//   settings::init_app_dirs(settings::host_app_data_dir(), settings::host_app_cache_dir());
//   AppSettings s = settings::load_settings();   // never fails: bad file -> defaults
//   s.language = "fr";
//   if (auto saved = settings::save_settings(s); !saved) show(saved.error());
//
// The reader is strict: a duplicate key (an alias counts as its field), a
// value of the wrong type, a negative or fractional number, an unknown enum
// string or text after the object discards the whole file and the defaults
// are used. JSON forms live in settings_json.hpp (the JSON header is heavy).
// Nothing here takes a lock: the live copy sits behind AppState's settings lock.
#pragma once

#include <quorvel/core/types.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app::settings {

// The reverse-domain identifier that names the host's per-user folders.
inline constexpr std::string_view kBundleIdentifier = "app.quorvel.desktop";
inline constexpr std::string_view kSettingsFileName = "settings.json";

// The settings file is read only when it is a regular file of at most this
// size; anything else (a FIFO, a device, a huge file) is unreadable and
// gives the defaults. A real file is a few hundred bytes.
inline constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t{1} << 20;
// The longest `aiShortcuts` and `visiblePacks` lists a reader accepts; a
// longer one is a read error (the file gives the defaults). The program
// keeps three shortcuts and at most the five built-in packs.
inline constexpr std::size_t kMaxSettingsListEntries = 64;

// The five built-in pack ids, in the order of the default visible list.
inline constexpr std::string_view kBuiltinPackIds[] = {"general", "medical", "legal", "finance", "school"};

// One AI quick-launch slot. Written in this field order.
struct AiShortcut {
  std::string id;
  bool enabled = true;
  std::string name;
  std::string url;

  friend bool operator==(const AiShortcut&, const AiShortcut&) = default;
};

// When the page shows the switch between the two workflow modes.
enum class ModeToggleVisibility : std::uint8_t { Hide, Auto, Always };
std::string_view mode_toggle_visibility_name(ModeToggleVisibility value) noexcept;  // "hide" / "auto" / "always"
std::optional<ModeToggleVisibility> mode_toggle_visibility_from_name(std::string_view name) noexcept;

std::vector<AiShortcut> default_ai_shortcuts();
std::string default_language();          // "en"
std::string default_model_id();          // "dir-uvo-dididezeduda-ror8"
std::string default_primary_pack();      // "general"
std::vector<std::string> default_all_visible_packs();  // the five built-in ids
inline constexpr std::string_view kDefaultHotkey = "CommandOrControl+Shift+K";
inline constexpr std::uint64_t kDefaultAutoClearMinutes = 5;

// The settings record. A default-constructed record is the Default record;
// the fields are listed (and written) in the file's key order, the JSON key
// being the camelCase form of the field name (auto_clear_minutes ->
// "autoClearMinutes"). Copies are deep.
struct AppSettings {
  std::string language = default_language();
  std::optional<std::string> hotkey = std::string(kDefaultHotkey);  // null: no shortcut
  std::uint64_t auto_clear_minutes = kDefaultAutoClearMinutes;
  bool onboarding_complete = false;
  std::string model_id = default_model_id();
  bool legend_tip_dismissed = false;
  core::ClinicalDateMode clinical_date_mode = core::ClinicalDateMode::MonthYear;
  std::string primary_pack = default_primary_pack();
  std::optional<std::string> active_preset;   // null: the pack's default preset
  std::string default_domain = default_primary_pack();
  std::vector<AiShortcut> ai_shortcuts = default_ai_shortcuts();
  std::vector<std::string> visible_packs = default_all_visible_packs();
  ModeToggleVisibility mode_toggle_visibility = ModeToggleVisibility::Auto;
  bool show_ai_shortcuts = true;
  bool auto_detect_pack = true;

  // Repairs the pack fields in place: visible packs trimmed, lowered, kept
  // only when built in, de-duplicated ("general" when none is left); the
  // default domain and primary pack made visible; automatic detection off
  // with a single visible pack. Touches no other field.
  void sanitize();

  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// sanitize, then exactly three AI shortcuts (cut to three, or completed by
// position with the default slots).
AppSettings normalize_settings(AppSettings settings);

// --- Folders -----------------------------------------------------------------

// Records the host's per-user data and cache folders; only the first call of
// the process counts. Safe from any thread.
void init_app_dirs(const std::filesystem::path& data_dir, const std::filesystem::path& cache_dir);

// The settings folder: the recorded data folder, or, before start-up has
// recorded it, "Quorvel" under the per-user configuration folder
// ($XDG_CONFIG_HOME, else ~/.config, else "."). Never fails.
std::filesystem::path app_support_dir();

// What the desktop host reports as its per-user folders: the XDG data
// ($XDG_DATA_HOME, else ~/.local/share) and cache ($XDG_CACHE_HOME, else
// ~/.cache) folders joined with kBundleIdentifier. The shell passes them to
// init_app_dirs.
std::filesystem::path host_app_data_dir();
std::filesystem::path host_app_cache_dir();

// --- The settings file -------------------------------------------------------

// Reads app_support_dir()/settings.json. A missing, unreadable or invalid
// file gives the Default record (not normalised); a valid one is normalised.
// Unreadable includes what is not a regular file and a file larger than
// kMaxSettingsFileBytes; neither is waited on or read whole.
AppSettings load_settings();
// Same, from `folder`/settings.json (tests, tools).
AppSettings load_settings(const std::filesystem::path& folder);

// Writes the record as pretty JSON to app_support_dir()/settings.json,
// creating missing folders. The text goes to a temporary file in the same
// folder, is flushed to disk and then renamed over the old file, so a crash
// never leaves a half-written file. The error is the operating system's text.
std::expected<void, std::string> save_settings(const AppSettings& settings);
std::expected<void, std::string> save_settings(const AppSettings& settings, const std::filesystem::path& folder);

}  // namespace quorvel::app::settings

namespace quorvel::app {
using settings::AiShortcut;
using settings::AppSettings;
using settings::ModeToggleVisibility;
}  // namespace quorvel::app
