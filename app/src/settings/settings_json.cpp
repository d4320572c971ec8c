/*
 * Converts AppSettings to JSON and back, with strict checks on the way in. Reading starts at
 * settings_from_json_text, which checks the encoding, parses with limits on depth and repeated
 * keys, and hands the document to settings_from_json; that looks up each key and lets read_field
 * store its value. The first error stops the read and comes back as one line of text, so no
 * half-filled settings reach the caller. Writing goes through settings_json, which puts out every
 * field under its main key. The result of a read is not normalised here; the caller does that.
 */
#include <quorvel/app/settings_json.hpp>
#include <quorvel/core/types_json.hpp>
#include <quorvel/text/utf8.hpp>

#include <array>

namespace quorvel::app::settings {
namespace {

// Nesting deeper than this is refused before anything is built from it.
constexpr int kMaxDepth = 128;

// Settings errors name types as the JSON library does ("number", "array").
constexpr JsonTypeWords kWords = JsonTypeWords::Library;

std::string invalid_type(const Json& value, std::string_view expected) {
  return json_invalid_type(value, expected, kWords);
}

std::string backticked(std::string_view word) {
  std::string out = "`";
  out += word;
  out += "`";
  return out;
}

template <class T>
std::expected<T, std::string> description_only(JsonRead<T> read) {
  // The shared JSON readers return a richer error; only its description is kept, and callers add
  // the key themselves.
  if (!read) return std::unexpected(std::move(read.error().description));
  return std::move(*read);
}

std::expected<std::string, std::string> read_string(const Json& value, const JsonPath& path) {
  return description_only(read_json_string(value, path, kWords));
}

std::expected<std::optional<std::string>, std::string> read_optional_string(const Json& value, const JsonPath& path) {
  // Null is a success holding an empty optional, distinct from the error returned for a value of
  // the wrong type.
  if (value.is_null()) return std::optional<std::string>{};
  auto text = read_string(value, path);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

std::expected<bool, std::string> read_bool(const Json& value, const JsonPath& path) {
  return description_only(read_json_bool(value, path, kWords));
}

// Only an integer written without fraction or exponent, and not negative
// ("-0" reads as 0).
std::expected<std::uint64_t, std::string> read_u64(const Json& value, const JsonPath& path) {
  return description_only(read_json_u64(value, path, kWords, {.negative_zero = true}));
}

// A list of more entries than the settings keep is refused before any is read.
std::expected<void, std::string> check_list_length(const Json& value) {
  // A list of exactly kMaxSettingsListEntries still passes; one more is refused.
  if (value.size() <= kMaxSettingsListEntries) return {};
  return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected at most " +
                         std::to_string(kMaxSettingsListEntries) + " entries");
}

std::expected<std::vector<std::string>, std::string> read_string_list(const Json& value, const JsonPath& path) {
  return description_only(read_json_string_list(value, path, kWords, kMaxSettingsListEntries));
}

// The settings keys in file order; the onboarding aliases map to their field.
enum class Field : std::uint8_t {
  // The enumerators double as indexes into the seen array in settings_from_json, so they must run
  // from 0 without gaps.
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
// Must equal the number of Field enumerators: AutoDetectPack is 14, so 15 slots cover them. A
// field added without raising this would index past the end of seen.
constexpr std::size_t kFieldCount = 15;

struct KeyName {
  std::string_view key;
  Field field;
};
// Has 17 entries for 15 fields because the onboarding flag has three spellings. Its main one must
// stay first, since field_key returns the first match. A field without an entry here would be
// skipped as unknown when read.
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

// Keys match exactly, case included: "Language" is unknown and gets skipped.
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
  // The path holds the key as the file spells it, so an error about an alias names that alias.
  const JsonPath path = JsonPath().key(key);
  auto fail = [&](const std::string& why) -> std::expected<void, std::string> {
    return std::unexpected(why + " for key " + backticked(key));
  };
// Runs one reader and either leaves read_field with its error or moves the value into target, so a
// failed read leaves the target as it was. The do/while wrapper makes each use a single statement
// and gives got its own scope.
#define QUORVEL_READ(expr, target)       \
  do {                                   \
    auto got = (expr);                   \
    if (!got) return fail(got.error());  \
    target = std::move(*got);            \
  } while (false)
  // There is no default case, so compilers that warn about unhandled enumerators can point out a
  // Field added without a reader.
  switch (field) {
    case Field::Language: QUORVEL_READ(read_string(value, path), s.language); break;
    case Field::Hotkey: QUORVEL_READ(read_optional_string(value, path), s.hotkey); break;
    case Field::AutoClearMinutes: QUORVEL_READ(read_u64(value, path), s.auto_clear_minutes); break;
    case Field::OnboardingComplete: QUORVEL_READ(read_bool(value, path), s.onboarding_complete); break;
    case Field::ModelId: QUORVEL_READ(read_string(value, path), s.model_id); break;
    case Field::LegendTipDismissed: QUORVEL_READ(read_bool(value, path), s.legend_tip_dismissed); break;
    case Field::ClinicalDateMode: QUORVEL_READ(core::clinical_date_mode_from_json(value), s.clinical_date_mode); break;
    case Field::PrimaryPack: QUORVEL_READ(read_string(value, path), s.primary_pack); break;
    case Field::ActivePreset: QUORVEL_READ(read_optional_string(value, path), s.active_preset); break;
    case Field::DefaultDomain: QUORVEL_READ(read_string(value, path), s.default_domain); break;
    case Field::AiShortcuts: QUORVEL_READ(ai_shortcuts_from_json(value), s.ai_shortcuts); break;
    case Field::VisiblePacks: QUORVEL_READ(read_string_list(value, path), s.visible_packs); break;
    case Field::ModeToggleVisibility:
      QUORVEL_READ(mode_toggle_visibility_from_json(value), s.mode_toggle_visibility);
      break;
    case Field::ShowAiShortcuts: QUORVEL_READ(read_bool(value, path), s.show_ai_shortcuts); break;
    case Field::AutoDetectPack: QUORVEL_READ(read_bool(value, path), s.auto_detect_pack); break;
  }
#undef QUORVEL_READ
  return {};
}

// Parses a document while refusing a repeated key in the objects the reader
// looks at (the settings object and each AI shortcut), nesting past
// kMaxDepth, and anything after the value. The values of unknown keys are
// skipped unchecked, as the reader skips them.
std::expected<Json, std::string> parse_settings_document(std::string_view text) {
  JsonReadOptions options;
  options.max_depth = kMaxDepth;
  // Called with the path of an object to decide whether it may repeat a key. The empty path is the
  // settings object; aiShortcuts[1] has two segments, a key and an index, and is refused repeats
  // too. Anything deeper, such as an object inside a shortcut, may repeat keys.
  options.duplicates = [](const JsonPath& object) {
    const auto& at = object.segments();
    const bool settings_object = at.empty();
    const bool shortcut = at.size() == 2 && !at[0].index && at[0].key == "aiShortcuts" && at[1].index;
    return settings_object || shortcut ? DuplicateKeys::Refuse : DuplicateKeys::Allow;
  };
  auto document = parse_json_document(text, options);
  if (document) return std::move(document->value);
  const JsonParseError& e = document.error();
  // Depth and repeated keys get wording of their own; the remaining kinds fall through to the
  // parser's message.
  switch (e.kind) {
    case JsonParseError::Kind::TooDeep: return std::unexpected(std::string("recursion limit exceeded"));
    case JsonParseError::Kind::DuplicateKey:
      // The last path segment is the repeated key itself.
      return std::unexpected("duplicate field " + backticked(e.path.segments().back().key));
    case JsonParseError::Kind::Malformed:
    case JsonParseError::Kind::NumberOutOfRange: break;
  }
  return std::unexpected(e.message());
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

// Optional fields are written as null when empty, so the key is present either way. The onboarding
// flag goes out only under its main spelling; a file read with an alias is therefore saved with
// the main key.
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

// Takes either a plain string or an object with one key whose value is null: "auto" and {"auto":
// null} mean the same. The size test comes before begin() is read, so an empty object falls
// through to the type error.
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
  // Names are compared exactly, so "Auto" ends up here, while a number or an array gets the type
  // error above.
  return std::unexpected("unknown variant " + backticked(name) + ", expected one of `hide`, `auto`, `always`");
}

// All four members are required, and keys other than these are ignored. The lambdas keep two
// failures apart: an absent member gives "missing field", while one that cannot be read gives the
// reader's error with the key added.
std::expected<AiShortcut, std::string> ai_shortcut_from_json(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct AiShortcut"));
  // Read in the record's order, so the first field that is missing or off
  // is the one named.
  auto member = [&](std::string_view key) -> std::expected<const Json*, std::string> {
    auto it = value.find(std::string(key));
    if (it == value.end()) return std::unexpected("missing field " + backticked(key));
    // Points into value, so it is good only while value lives; text and flag read through it at
    // once.
    return &*it;
  };
  auto text = [&](std::string_view key) -> std::expected<std::string, std::string> {
    auto m = member(key);
    if (!m) return std::unexpected(m.error());
    auto read = read_string(**m, JsonPath().key(key));
    if (!read) return std::unexpected(read.error() + " for key " + backticked(key));
    return read;
  };
  auto flag = [&](std::string_view key) -> std::expected<bool, std::string> {
    auto m = member(key);
    if (!m) return std::unexpected(m.error());
    auto read = read_bool(**m, JsonPath().key(key));
    if (!read) return std::unexpected(read.error() + " for key " + backticked(key));
    return read;
  };
  AiShortcut out;
  // For an object that holds only "name", the error is about `id`, though `enabled` and `url` are
  // missing too.
  auto id = text("id");
  if (!id) return std::unexpected(id.error());
  auto enabled = flag("enabled");
  if (!enabled) return std::unexpected(enabled.error());
  auto name = text("name");
  if (!name) return std::unexpected(name.error());
  auto url = text("url");
  if (!url) return std::unexpected(url.error());
  // Filled only after all four reads succeeded, so the moves cannot leave a partly built shortcut
  // behind.
  out.id = std::move(*id);
  out.enabled = *enabled;
  out.name = std::move(*name);
  out.url = std::move(*url);
  return out;
}

std::expected<std::vector<AiShortcut>, std::string> ai_shortcuts_from_json(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  // Comes before reserve, so the length of the input cannot ask for more memory than the limit
  // allows.
  if (auto length = check_list_length(value); !length) return std::unexpected(length.error());
  std::vector<AiShortcut> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    auto shortcut = ai_shortcut_from_json(element);
    // One bad entry fails the whole list, and through read_field the whole settings object.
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
  // An empty domain marks the key as absent: sanitize then falls back to the primary pack, which
  // it could not do if a default value stood here.
  s.default_domain.clear();
  // One flag per field, not per key, so that different spellings of the same field count as
  // repeats.
  std::array<bool, kFieldCount> seen{};
  for (auto it = value.begin(); it != value.end(); ++it) {
    std::optional<Field> field = field_of(it.key());
    if (!field) continue;  // unknown keys are skipped
    bool& was_seen = seen[static_cast<std::size_t>(*field)];
    // A file with both "onboardingComplete" and "onboarding_completed" stops here: the keys
    // differ, so the parser's repeat check lets them through, but both map to index 3. The message
    // uses the main spelling from field_key.
    if (was_seen) return std::unexpected("duplicate field " + backticked(field_key(*field)));
    was_seen = true;
    // it.key() passes the spelling found in the file, which is the one the error should show.
    if (auto stored = read_field(s, *field, it.key(), it.value()); !stored) return std::unexpected(stored.error());
  }
  return s;
}

// Order matters: the encoding is checked before parsing, so the parser sees only valid UTF-8.
std::expected<AppSettings, std::string> settings_from_json_text(std::string_view text) {
  if (!text::is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  // A byte order mark is itself valid UTF-8 and passes the check above, so it needs a test of its
  // own. A file that starts with one is refused, not stripped.
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("expected value at line 1 column 1"));
  auto document = parse_settings_document(text);
  if (!document) return std::unexpected(document.error());
  return settings_from_json(*document);
}

}  // namespace quorvel::app::settings
