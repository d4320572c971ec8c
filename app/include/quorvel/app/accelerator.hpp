// Shortcut texts in the accelerator syntax of the settings ("hotkey"):
// modifier names and one key joined by plus signs, as
// "CommandOrControl+Shift+K". Start-up and the settings command parse with
// the same function; a host turns the result into its own key binding.
//
//   auto acc = parse_accelerator("CommandOrControl+Shift+K");
//   if (!acc) show("Invalid shortcut: " + acc.error());
//   label = accelerator_label(*acc);   // "Ctrl+Shift+K"
//
// Modifier names (letter case ignored): Shift; Control, Ctrl; Alt, Option;
// Super, Command, Cmd, Meta; CommandOrControl, CommandOrCtrl, CmdOrCtrl,
// CmdOrControl (Control on this platform). Keys: A-Z, 0-9, F1-F24, Space,
// Tab, Enter/Return, Escape/Esc, Backspace, Delete, Insert, Home, End,
// PageUp, PageDown, Up/Down/Left/Right (also ArrowUp...), and the
// punctuation keys written as themselves (",", ".", "/", ";", "'", "[",
// "]", "\", "`", "-", "=") or by name (Plus, Minus, Comma, Period).
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quorvel::app {

struct Accelerator {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  // Canonical key name: "K", "7", "F5", "Space", "PageUp", "Comma", ...
  std::string key;
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// The error describes the problem ("unknown key `Kay`", "no key given").
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

// "Ctrl+Shift+K": modifiers in the order Ctrl, Alt, Shift, Super.
std::string accelerator_label(const Accelerator& accelerator);

}  // namespace quorvel::app
