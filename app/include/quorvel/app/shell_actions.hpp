// What the desktop shell does around the window, free of any toolkit: the
// wipes, the inactivity check, the shortcut and tray actions, dropped files
// and the setup step's settings re-read. The GTK shell and quorvel-headless
// both call these from their own event handlers.
//
//   on_window_close:  clear_vault_and_notify(state, host, /*unload=*/true);
//   on_drop(paths):   approve_dropped_paths(state, paths);
//   every 5 s:        if (session_is_due(state)) clear_vault_and_notify(state, host, true);
//                     (start_session_auto_clear in inactivity_timer.hpp does this)
//   tray item:        handle_tray_item(state, host, "clear");
//
// Every step takes one lock and releases it before the next; a poisoned
// lock skips its step silently (or uses the documented fallback).
#pragma once

#include <quorvel/app/app_state.hpp>
#include <quorvel/app/host.hpp>

#include <filesystem>
#include <span>
#include <string_view>

namespace quorvel::app {

// The tray menu's ids, in menu order.
inline constexpr std::string_view kTrayOpen = "open";
inline constexpr std::string_view kTrayScrub = "scrub";
inline constexpr std::string_view kTrayClear = "clear";
inline constexpr std::string_view kTrayQuit = "quit";

// Sets the active domain from the live settings by the starting-domain rule
// ("general" without preset or automatic mode while the settings lock is
// poisoned); skipped while the active-domain lock is poisoned.
void reset_active_domain(AppState& state);

// The shell's wipe: a vault with content is zeroed and "vault-cleared"
// broadcast (an empty one is left alone, with no event); the document
// slots and approvals emptied; with `unload` the engine released; the
// active domain reset.
void clear_vault_and_notify(AppState& state, Host& host, bool unload);

// The inactivity check of one tick: the vault has content and has been idle
// for the settings' autoClearMinutes (5 while the settings lock is poisoned).
bool session_is_due(AppState& state);

// Approves each dropped path in order; failures are ignored.
void approve_dropped_paths(AppState& state, std::span<const std::filesystem::path> paths);

// The global shortcut was pressed (or the tray's scrub item chosen): the
// window comes forward and the page hears "hotkey-triggered".
void handle_hotkey(Host& host);

// Acts on a tray item id; false for an unknown id. "quit" wipes with unload
// and asks the host to exit with status 0.
bool handle_tray_item(AppState& state, Host& host, std::string_view id);

// Setup step, first half: when the host knows both of its folders, records
// them as the settings folder, reads the settings again from there and
// replaces the live settings and the active domain.
void adopt_host_folders(AppState& state, Host& host);

// Setup step, second half: registers the settings' hotkey; a text that
// does not parse or cannot be registered is ignored.
void register_startup_shortcut(AppState& state, Host& host);

}  // namespace quorvel::app
