// JSON forms of the settings (heavy header: include only where JSON is read
// or written).
//
//   Json compact = settings_json(s);                 // for command results
//   std::string file = settings_pretty_text(s);      // the file's form
//   auto parsed = settings_from_json_text(text);     // strict file reader
//   auto slots = ai_shortcuts_from_json(req["aiShortcuts"]);
//
// Writers emit the keys in the file's order, absent optional values as null.
// Readers match keys exactly (plus the two aliases of onboardingComplete,
// "onboardingCompleted" and "onboarding_completed"), skip unknown keys, fill
// absent keys with their missing-key values (hotkey null, defaultDomain ""),
// and reject everything else that is off (a list longer than
// kMaxSettingsListEntries included); error texts name the offending key
// or value, never the file's content beyond it.
#pragma once

#include <quorvel/app/settings.hpp>
#include <quorvel/base/json.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::app::settings {

Json settings_json(const AppSettings& settings);
Json ai_shortcut_json(const AiShortcut& shortcut);
Json mode_toggle_visibility_json(ModeToggleVisibility value);

// Pretty JSON: two-space indent, no line break after the closing brace.
std::string settings_pretty_text(const AppSettings& settings);

// The strict reader of the file's text: duplicate keys, trailing text,
// invalid UTF-8 and a leading byte-order mark are errors too. Not normalised.
std::expected<AppSettings, std::string> settings_from_json_text(std::string_view text);
// The same rules on an already parsed value (its own duplicates are already
// gone, but an alias beside its field is still an error).
std::expected<AppSettings, std::string> settings_from_json(const Json& value);

std::expected<AiShortcut, std::string> ai_shortcut_from_json(const Json& value);
std::expected<std::vector<AiShortcut>, std::string> ai_shortcuts_from_json(const Json& value);
std::expected<ModeToggleVisibility, std::string> mode_toggle_visibility_from_json(const Json& value);

}  // namespace quorvel::app::settings
