/*
 * Turns a typed shortcut such as "ctrl + shift + k" into an Accelerator, and an Accelerator into a
 * label. parse_accelerator cuts the text at each plus, then sorts the trimmed pieces into
 * modifiers and a key, ignoring case. Modifiers must come before the key, and exactly one key is
 * required. accelerator_label writes the modifiers in a fixed order, so different spellings of one
 * shortcut share a label.
 */
#include <quorvel/app/accelerator.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <cctype>
#include <utility>
#include <vector>

namespace quorvel::app {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

enum class Modifier { Control, Shift, Alt, Super };

// Spellings are in upper case because the lookup compares them with upper(token); a lower-case
// entry would not match.
constexpr std::array<std::pair<std::string_view, Modifier>, 13> kModifiers{{
    {"SHIFT", Modifier::Shift},
    {"CONTROL", Modifier::Control},
    {"CTRL", Modifier::Control},
    {"ALT", Modifier::Alt},
    {"OPTION", Modifier::Alt},
    {"SUPER", Modifier::Super},
    {"COMMAND", Modifier::Super},
    {"CMD", Modifier::Super},
    {"META", Modifier::Super},
    // "Command on macOS, Control elsewhere".
    {"COMMANDORCONTROL", Modifier::Control},
    {"COMMANDORCTRL", Modifier::Control},
    {"CMDORCTRL", Modifier::Control},
    {"CMDORCONTROL", Modifier::Control},
}};

// Upper-cased spelling -> canonical key name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 46> kNamedKeys{{
    {"SPACE", "Space"},         {"TAB", "Tab"},           {"ENTER", "Enter"},       {"RETURN", "Enter"},
    {"ESCAPE", "Escape"},       {"ESC", "Escape"},        {"BACKSPACE", "Backspace"}, {"DELETE", "Delete"},
    {"DEL", "Delete"},          {"INSERT", "Insert"},     {"HOME", "Home"},         {"END", "End"},
    {"PAGEUP", "PageUp"},       {"PAGEDOWN", "PageDown"}, {"UP", "Up"},             {"DOWN", "Down"},
    {"LEFT", "Left"},           {"RIGHT", "Right"},       {"ARROWUP", "Up"},        {"ARROWDOWN", "Down"},
    {"ARROWLEFT", "Left"},      {"ARROWRIGHT", "Right"},  {"PLUS", "Plus"},         {"MINUS", "Minus"},
    {"COMMA", "Comma"},         {"PERIOD", "Period"},     {",", "Comma"},           {".", "Period"},
    {"-", "Minus"},             {"=", "Equal"},           {"EQUAL", "Equal"},       {"/", "Slash"},
    {"SLASH", "Slash"},         {";", "Semicolon"},       {"SEMICOLON", "Semicolon"}, {"'", "Quote"},
    {"QUOTE", "Quote"},         {"[", "BracketLeft"},     {"BRACKETLEFT", "BracketLeft"}, {"]", "BracketRight"},
    {"BRACKETRIGHT", "BracketRight"}, {"\\", "Backslash"}, {"BACKSLASH", "Backslash"}, {"`", "Backquote"},
    {"BACKQUOTE", "Backquote"}, {"PRINTSCREEN", "PrintScreen"},
}};

std::optional<std::string> key_name(std::string_view token) {
  const std::string u = upper(token);
  // A lone letter or digit is its own name, so "k" gives "K".
  if (u.size() == 1 && (std::isalnum(static_cast<unsigned char>(u[0])) != 0)) return u;
  if (u.size() >= 2 && u.size() <= 3 && u[0] == 'F' &&
      std::all_of(u.begin() + 1, u.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    // At most two digits reach stoi, so it cannot overflow. F1 to F24 pass; F05 fails on its
    // leading zero and F25 on the range.
    int n = std::stoi(u.substr(1));
    if (n >= 1 && n <= 24 && u[1] != '0') return u;
  }
  for (const auto& [spelling, name] : kNamedKeys) {
    if (spelling == u) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  // Checked up front so that blank text is reported as a missing key, not as an empty part.
  if (trim_ascii(text).empty()) return std::unexpected(std::string("no key given"));
  std::vector<std::string_view> tokens;
  // A trailing "++" means the plus key itself.
  std::size_t from = 0;
  // from may equal the size: after "Ctrl+" the last search starts at the end and pushes an empty
  // piece, which lets the loop below refuse the dangling plus.
  while (from <= text.size()) {
    std::size_t plus = text.find('+', from);
    if (plus == std::string_view::npos) {
      tokens.push_back(text.substr(from));
      break;
    }
    tokens.push_back(text.substr(from, plus - from));
    from = plus + 1;
  }
  Accelerator out;
  bool have_key = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string_view token = trim_ascii(tokens[i]);
    if (token.empty()) {
      // "Ctrl++": the empty piece after the first plus and the one after the second.
      if (i + 2 == tokens.size() && trim_ascii(tokens[i + 1]).empty() && i > 0) {
        // "Ctrl++" splits into Ctrl and two empty pieces; the pair becomes one Plus key, and the
        // extra step of i skips the second. A bare "++" has its first empty piece at i = 0 and is
        // refused.
        token = "Plus";
        ++i;
      } else {
        return std::unexpected(std::string("empty part in shortcut"));
      }
    }
    const std::string u = upper(token);
    auto modifier = std::find_if(kModifiers.begin(), kModifiers.end(), [&](const auto& m) { return m.first == u; });
    if (modifier != kModifiers.end()) {
      if (have_key) return std::unexpected("modifier `" + std::string(token) + "` after the key");
      switch (modifier->second) {
        // A repeated modifier sets its flag again, so Ctrl+Ctrl+K equals Ctrl+K.
        case Modifier::Control: out.control = true; break;
        case Modifier::Shift: out.shift = true; break;
        case Modifier::Alt: out.alt = true; break;
        case Modifier::Super: out.super = true; break;
      }
      continue;
    }
    if (have_key) return std::unexpected(std::string("more than one key in shortcut"));
    auto key = key_name(token);
    if (!key) return std::unexpected("unknown key `" + std::string(token) + "`");
    out.key = std::move(*key);
    have_key = true;
  }
  // Reached by modifiers alone, as in "Ctrl+Shift".
  if (!have_key) return std::unexpected(std::string("no key given"));
  return out;
}

// "shift+ctrl+k" comes out as "Ctrl+Shift+K". The plus key is held by name, so its label, such as
// "Ctrl+Plus", can be parsed again.
std::string accelerator_label(const Accelerator& accelerator) {
  std::string label;
  auto add = [&](std::string_view part) {
    if (!label.empty()) label += '+';
    label += part;
  };
  if (accelerator.control) add("Ctrl");
  if (accelerator.alt) add("Alt");
  if (accelerator.shift) add("Shift");
  if (accelerator.super) add("Super");
  add(accelerator.key);
  return label;
}

}  // namespace quorvel::app
