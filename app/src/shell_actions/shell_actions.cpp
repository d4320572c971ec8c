/*
 * Carries out what the tray, the hotkey, dropped files, startup and the idle check ask of the
 * application state and its host. Clearing goes through clear_vault_and_notify, which ends by
 * putting the active domain back to what the settings give. Each lock is released before the next
 * is taken, and a step whose lock cannot be had is skipped while the rest goes on.
 */
#include <quorvel/app/input_paths.hpp>
#include <quorvel/app/shell_actions.hpp>

namespace quorvel::app {

void reset_active_domain(AppState& state) {
  ActiveDomainState domain;
  if (auto settings = state.settings->lock()) domain = starting_domain(**settings, *state.pack_registry);
  if (auto active = state.active_domain.lock()) **active = std::move(domain);
}

void clear_vault_and_notify(AppState& state, Host& host, bool unload) {
  // Set under the vault lock but read after its release, so the host is not called with the lock
  // held; an empty vault emits nothing.
  bool wiped = false;
  if (auto vault = state.vault->lock()) {
    if ((*vault)->has_content()) {
      (*vault)->zeroize();
      wiped = true;
    }
  }
  if (wiped) host.emit("vault-cleared", "null");
  clear_document_slots(state);
  if (auto approved = state.approved_input_paths.lock()) (*approved)->clear();
  // The tray's clear item keeps the engine loaded; quitting and the idle check drop it.
  if (unload) state.engine->unload();
  reset_active_domain(state);
}

bool session_is_due(AppState& state) {
  std::uint64_t minutes = settings::kDefaultAutoClearMinutes;
  if (auto settings = state.settings->lock()) minutes = (*settings)->auto_clear_minutes;
  auto vault = state.vault->lock();
  if (!vault) return false;
  // An emptied vault is never due, so ticks after a clear do not repeat it.
  return (*vault)->has_content() && (*vault)->is_expired(minutes);
}

void approve_dropped_paths(AppState& state, std::span<const std::filesystem::path> paths) {
  for (const std::filesystem::path& path : paths) (void)approve_input_path(state, path);
}

void handle_hotkey(Host& host) {
  host.show_main_window();
  host.emit("hotkey-triggered", "null");
}

bool handle_tray_item(AppState& state, Host& host, std::string_view id) {
  if (id == kTrayOpen) {
    host.show_main_window();
  } else if (id == kTrayScrub) {
    handle_hotkey(host);
  } else if (id == kTrayClear) {
    clear_vault_and_notify(state, host, false);
  } else if (id == kTrayQuit) {
    clear_vault_and_notify(state, host, true);
    host.request_exit(0);
  } else {
    return false;
  }
  return true;
}

void adopt_host_folders(AppState& state, Host& host) {
  auto data = host.app_data_dir();
  auto cache = host.app_cache_dir();
  if (!data || !cache) return;
  settings::init_app_dirs(*data, *cache);
  // A folder that is already set wins; settings_dir() below reads this field, so it is filled
  // first.
  if (state.data_dir.empty()) state.data_dir = *data;
  AppSettings fresh = settings::load_settings(state.settings_dir());
  // Worked out before fresh is moved into the live settings.
  ActiveDomainState domain = starting_domain(fresh, *state.pack_registry);
  if (auto live = state.settings->lock()) **live = std::move(fresh);
  if (auto active = state.active_domain.lock()) **active = std::move(domain);
}

void register_startup_shortcut(AppState& state, Host& host) {
  std::optional<std::string> hotkey;
  // Copied out so that the settings lock is free when the host is called.
  if (auto settings = state.settings->lock()) hotkey = (*settings)->hotkey;
  if (!hotkey) return;
  if (auto accelerator = parse_accelerator(*hotkey)) (void)host.register_shortcut(*accelerator);
}

}  // namespace quorvel::app
