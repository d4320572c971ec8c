#include <quorvel/app/settings_json.hpp>
#include <quorvel/core/types_json.hpp>
#include <quorvel/text/utf8.hpp>

#include <array>
#include <set>

namespace quorvel::app::settings {
namespace {

// Nesting deeper than this is refused before anything is built from it.
constexpr int kMaxDepth = 128;

std::string invalid_type(const Json& value, std::string_view expected) {
  std::string out = "invalid type: ";
  out += value.type_name();
  out += ", expected ";
  out += expected;
  return out;
}

std::string backticked(std::string_view word) {
  std::string out = "`";
  out += word;
  out += "`";
  return out;
}

std::expected<std::string, std::string> read_string(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::expected<std::optional<std::string>, std::string> read_optional_string(const Json& value) {
  if (value.is_null()) return std::optional<std::string>{};
  auto text = read_string(value);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

std::expected<bool, std::string> read_bool(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// Only an integer written without fraction or exponent, and not negative.
std::expected<std::uint64_t, std::string> read_u64(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() == 0) return std::uint64_t{0};  // "-0"
  if (value.is_number_integer()) {
    return std::unexpected("invalid value: integer `" + std::to_string(value.get<std::int64_t>()) +
                           "`, expected u64");
  }
  return std::unexpected(invalid_type(value, "u64"));
}

// A list of more entries than the settings keep is refused before any is read.
std::expected<void, std::string> check_list_length(const Json& value) {
  if (value.size() <= kMaxSettingsListEntries) return {};
  return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected at most " +
                         std::to_string(kMaxSettingsListEntries) + " entries");
}

std::expected<std::vector<std::string>, std::string> read_string_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  if (auto length = check_list_length(value); !length) return std::unexpected(length.error());
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    auto text = read_string(element);
    if (!text) return std::unexpected(text.error());
    out.push_back(std::move(*text));
  }
  return out;
}

// The settings keys in file order; the onboarding aliases map to their field.
enum class Field : std::uint8_t {
  Language,
  Hotkey,
  AutoClearMinutes,
  OnboardingComplete,
  ModelId,
  LegendTipDismissed,
  ClinicalDateMode,
  PrimaryPack,
  ActivePreset,
  DefaultDomain,
  AiShortcuts,
  VisiblePacks,
  ModeToggleVisibility,
  ShowAiShortcuts,
  AutoDetectPack,
};
constexpr std::size_t kFieldCount = 15;

struct KeyName {
  std::string_view key;
  Field field;
};
constexpr std::array<KeyName, 17> kKeys{{
    {"language", Field::Language},
    {"hotkey", Field::Hotkey},
    {"autoClearMinutes", Field::AutoClearMinutes},
    {"onboardingComplete", Field::OnboardingComplete},
    {"onboardingCompleted", Field::OnboardingComplete},
    {"onboarding_completed", Field::OnboardingComplete},
    {"modelId", Field::ModelId},
    {"legendTipDismissed", Field::LegendTipDismissed},
    {"clinicalDateMode", Field::ClinicalDateMode},
    {"primaryPack", Field::PrimaryPack},
    {"activePreset", Field::ActivePreset},
    {"defaultDomain", Field::DefaultDomain},
    {"aiShortcuts", Field::AiShortcuts},
    {"visiblePacks", Field::VisiblePacks},
    {"modeToggleVisibility", Field::ModeToggleVisibility},
    {"showAiShortcuts", Field::ShowAiShortcuts},
    {"autoDetectPack", Field::AutoDetectPack},
}};

std::optional<Field> field_of(std::string_view key) {
  for (const KeyName& k : kKeys) {
    if (k.key == key) return k.field;
  }
  return std::nullopt;
}

std::string_view field_key(Field field) {
  for (const KeyName& k : kKeys) {
    if (k.field == field) return k.key;
  }
  return {};
}

// Stores one field's value; the error names the key.
std::expected<void, std::string> read_field(AppSettings& s, Field field, std::string_view key, const Json& value) {
  auto fail = [&](const std::string& why) -> std::expected<void, std::string> {
    return std::unexpected(why + " for key " + backticked(key));
  };
#define QUORVEL_READ(expr, target)       \
  do {                                   \
    auto got = (expr);                   \
    if (!got) return fail(got.error());  \
    target = std::move(*got);            \
  } while (false)
  switch (field) {
    case Field::Language: QUORVEL_READ(read_string(value), s.language); break;
    case Field::Hotkey: QUORVEL_READ(read_optional_string(value), s.hotkey); break;
    case Field::AutoClearMinutes: QUORVEL_READ(read_u64(value), s.auto_clear_minutes); break;
    case Field::OnboardingComplete: QUORVEL_READ(read_bool(value), s.onboarding_complete); break;
    case Field::ModelId: QUORVEL_READ(read_string(value), s.model_id); break;
    case Field::LegendTipDismissed: QUORVEL_READ(read_bool(value), s.legend_tip_dismissed); break;
    case Field::ClinicalDateMode: QUORVEL_READ(core::clinical_date_mode_from_json(value), s.clinical_date_mode); break;
    case Field::PrimaryPack: QUORVEL_READ(read_string(value), s.primary_pack); break;
    case Field::ActivePreset: QUORVEL_READ(read_optional_string(value), s.active_preset); break;
    case Field::DefaultDomain: QUORVEL_READ(read_string(value), s.default_domain); break;
    case Field::AiShortcuts: QUORVEL_READ(ai_shortcuts_from_json(value), s.ai_shortcuts); break;
    case Field::VisiblePacks: QUORVEL_READ(read_string_list(value), s.visible_packs); break;
    case Field::ModeToggleVisibility:
      QUORVEL_READ(mode_toggle_visibility_from_json(value), s.mode_toggle_visibility);
      break;
    case Field::ShowAiShortcuts: QUORVEL_READ(read_bool(value), s.show_ai_shortcuts); break;
    case Field::AutoDetectPack: QUORVEL_READ(read_bool(value), s.auto_detect_pack); break;
  }
#undef QUORVEL_READ
  return {};
}

// Parses a document while rejecting a repeated key in the objects the
// reader looks at (the settings object and each AI shortcut), nesting past
// kMaxDepth, and anything after the value. The values of unknown keys are
// skipped unchecked, as the reader skips them.
std::expected<Json, std::string> parse_settings_document(std::string_view text) {
  struct Frame {
    bool is_object = false;
    bool checked = false;
    bool shortcut_list = false;  // the array under "aiShortcuts" of the settings object
    std::set<std::string> keys;
    std::string last_key;
  };
  std::vector<Frame> frames;
  std::string error;
  auto open = [&](bool is_object) {
    Frame frame;
    frame.is_object = is_object;
    if (frames.empty()) {
      frame.checked = is_object;
    } else {
      const Frame& parent = frames.back();
      if (is_object) frame.checked = !parent.is_object && parent.shortcut_list;
      else frame.shortcut_list = parent.is_object && parent.checked && frames.size() == 1 &&
                                 parent.last_key == "aiShortcuts";
    }
    frames.push_back(std::move(frame));
  };
  auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth > kMaxDepth && error.empty()) error = "recursion limit exceeded";
    switch (event) {
      case Json::parse_event_t::object_start: open(true); break;
      case Json::parse_event_t::array_start: open(false); break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!frames.empty()) frames.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!frames.empty()) {
          Frame& frame = frames.back();
          frame.last_key = parsed.get<std::string>();
          if (frame.checked && !frame.keys.insert(frame.last_key).second && error.empty()) {
            error = "duplicate field " + backticked(frame.last_key);
          }
        }
        break;
      default: break;
    }
    return error.empty();
  };
  try {
    Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true);
    if (!error.empty()) return std::unexpected(error);
    return value;
  } catch (const Json::parse_error& e) {
    if (!error.empty()) return std::unexpected(error);
    return std::unexpected("invalid JSON at byte " + std::to_string(e.byte));
  } catch (const Json::exception&) {
    return std::unexpected(std::string("invalid JSON: number out of range"));
  }
}

}  // namespace

Json mode_toggle_visibility_json(ModeToggleVisibility value) {
  return Json(std::string(mode_toggle_visibility_name(value)));
}

Json ai_shortcut_json(const AiShortcut& shortcut) {
  Json j = Json::object();
  j["id"] = shortcut.id;
  j["enabled"] = shortcut.enabled;
  j["name"] = shortcut.name;
  j["url"] = shortcut.url;
  return j;
}

Json settings_json(const AppSettings& s) {
  Json j = Json::object();
  j["language"] = s.language;
  j["hotkey"] = s.hotkey ? Json(*s.hotkey) : Json(nullptr);
  j["autoClearMinutes"] = s.auto_clear_minutes;
  j["onboardingComplete"] = s.onboarding_complete;
  j["modelId"] = s.model_id;
  j["legendTipDismissed"] = s.legend_tip_dismissed;
  j["clinicalDateMode"] = core::clinical_date_mode_json(s.clinical_date_mode);
  j["primaryPack"] = s.primary_pack;
  j["activePreset"] = s.active_preset ? Json(*s.active_preset) : Json(nullptr);
  j["defaultDomain"] = s.default_domain;
  Json shortcuts = Json::array();
  for (const AiShortcut& shortcut : s.ai_shortcuts) shortcuts.push_back(ai_shortcut_json(shortcut));
  j["aiShortcuts"] = std::move(shortcuts);
  Json packs = Json::array();
  for (const std::string& id : s.visible_packs) packs.push_back(id);
  j["visiblePacks"] = std::move(packs);
  j["modeToggleVisibility"] = mode_toggle_visibility_json(s.mode_toggle_visibility);
  j["showAiShortcuts"] = s.show_ai_shortcuts;
  j["autoDetectPack"] = s.auto_detect_pack;
  return j;
}

std::string settings_pretty_text(const AppSettings& settings) {
  // Texts that are not valid UTF-8 cannot come from JSON; replace rather
  // than throw should one ever reach here.
  return settings_json(settings).dump(2, ' ', false, Json::error_handler_t::replace);
}

std::expected<ModeToggleVisibility, std::string> mode_toggle_visibility_from_json(const Json& value) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    name = value.begin().key();
  } else {
    return std::unexpected(invalid_type(value, "one of `hide`, `auto`, `always`"));
  }
  if (auto parsed = mode_toggle_visibility_from_name(name)) return *parsed;
  return std::unexpected("unknown variant " + backticked(name) + ", expected one of `hide`, `auto`, `always`");
}

std::expected<AiShortcut, std::string> ai_shortcut_from_json(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct AiShortcut"));
  AiShortcut out;
  static constexpr std::array<std::string_view, 4> kShortcutKeys{"id", "enabled", "name", "url"};
  for (std::string_view key : kShortcutKeys) {
    auto it = value.find(std::string(key));
    if (it == value.end()) return std::unexpected("missing field " + backticked(key));
    std::expected<void, std::string> stored;
    if (key == "enabled") {
      auto flag = read_bool(*it);
      if (!flag) return std::unexpected(flag.error() + " for key " + backticked(key));
      out.enabled = *flag;
      continue;
    }
    auto text = read_string(*it);
    if (!text) return std::unexpected(text.error() + " for key " + backticked(key));
    if (key == "id") out.id = std::move(*text);
    else if (key == "name") out.name = std::move(*text);
    else out.url = std::move(*text);
  }
  return out;
}

std::expected<std::vector<AiShortcut>, std::string> ai_shortcuts_from_json(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  if (auto length = check_list_length(value); !length) return std::unexpected(length.error());
  std::vector<AiShortcut> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    auto shortcut = ai_shortcut_from_json(element);
    if (!shortcut) return std::unexpected(shortcut.error());
    out.push_back(std::move(*shortcut));
  }
  return out;
}

std::expected<AppSettings, std::string> settings_from_json(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct AppSettings"));
  AppSettings s;
  // Absent keys take the missing-key values; only these two differ from Default.
  s.hotkey.reset();
  s.default_domain.clear();
  std::array<bool, kFieldCount> seen{};
  for (auto it = value.begin(); it != value.end(); ++it) {
    std::optional<Field> field = field_of(it.key());
    if (!field) continue;  // unknown keys are skipped
    bool& was_seen = seen[static_cast<std::size_t>(*field)];
    if (was_seen) return std::unexpected("duplicate field " + backticked(field_key(*field)));
    was_seen = true;
    if (auto stored = read_field(s, *field, it.key(), it.value()); !stored) return std::unexpected(stored.error());
  }
  return s;
}

std::expected<AppSettings, std::string> settings_from_json_text(std::string_view text) {
  if (!text::is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("expected value at line 1 column 1"));
  auto document = parse_settings_document(text);
  if (!document) return std::unexpected(document.error());
  return settings_from_json(*document);
}

}  // namespace quorvel::app::settings
