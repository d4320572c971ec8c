// Settings, pack and status commands.
#include "context.hpp"
#include "records.hpp"
#include "requests.hpp"

#include <quorvel/app/model_manager.hpp>
#include <quorvel/app/settings_json.hpp>
#include <quorvel/core/types_json.hpp>
#include <quorvel/ocr/language_json.hpp>
#include <quorvel/ocr/provider.hpp>
#include <quorvel/packs/pack_json.hpp>
#include <quorvel/text/split.hpp>

#include <embedded/quorvel_app_notices.hpp>

#include <algorithm>

namespace quorvel::app::commands {

namespace {

// The request, converted and checked for types before anything changes.
struct SettingsUpdate {
  // An empty optional means the request did not give the field, and update_settings then leaves
  // that setting as it is.
  std::optional<std::string> language;
  // Needed next to the optional below, which alone cannot tell an absent hotkey (keep it) from a
  // null one (clear it).
  bool hotkey_given = false;
  std::optional<std::string> hotkey;  // none with hotkey_given: null (clear)
  std::optional<std::uint64_t> auto_clear_minutes;
  std::optional<bool> onboarding_complete;
  std::optional<bool> legend_tip_dismissed;
  std::optional<core::ClinicalDateMode> clinical_date_mode;
  std::optional<std::string> default_domain;
  std::optional<std::vector<AiShortcut>> ai_shortcuts;
  std::optional<std::vector<std::string>> visible_packs;
  std::optional<ModeToggleVisibility> mode_toggle_visibility;
  std::optional<bool> show_ai_shortcuts;
  std::optional<bool> auto_detect_pack;
};

constexpr std::string_view kNotThreeSlots = "AI shortcuts must contain exactly 3 slots";

// Reads the request without touching any state, so a badly typed field is refused before
// update_settings takes the settings lock. Unlike the type errors, the rules on values (clamping,
// known packs, shortcut URLs) are left to update_settings.
std::expected<SettingsUpdate, std::string> read_update(const ArgReader& args) {
  auto req = args.required("req");
  if (!req) return std::unexpected(req.error());
  auto fields = args.record("req", *req);
  if (!fields) return std::unexpected(fields.error());
  const RecordFields& f = *fields;
  SettingsUpdate u;
  // Each field in the record's order, so the first one that is off is the one named.
  auto take = [&](std::string_view key, auto read, auto& out) -> std::expected<void, std::string> {
    // Two layers: the outer result fails when the value has the wrong type, the inner optional is
    // empty when there is no value to take. In the second case `out` keeps its empty default.
    auto value = f.optional_as(key, read);
    if (!value) return std::unexpected(args.error(value.error()));
    if (*value) out = std::move(**value);
    return {};
  };
  if (auto r = take("language", json_to_string, u.language); !r) return std::unexpected(r.error());
  // hotkey: absent leaves it; null clears it (in the array form every
  // element is given, so a null there clears it too).
  const Json& value = **req;
  // The raw JSON is looked at because the optional that take() fills is empty for both an absent
  // and a null hotkey. {"language": "en"} leaves hotkey_given false, {"hotkey": null} sets it with
  // no text, {"hotkey": "F9"} sets both.
  if ((value.is_object() && value.contains("hotkey")) || value.is_array()) {
    u.hotkey_given = true;
    if (auto r = take("hotkey", json_to_string, u.hotkey); !r) return std::unexpected(r.error());
  }
  if (auto r = take("autoClearMinutes", json_to_u64, u.auto_clear_minutes); !r) return std::unexpected(r.error());
  if (auto r = take("onboardingComplete", json_to_bool, u.onboarding_complete); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = take("legendTipDismissed", json_to_bool, u.legend_tip_dismissed); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = take("clinicalDateMode", core::clinical_date_mode_from_json, u.clinical_date_mode); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = take("defaultDomain", json_to_string, u.default_domain); !r) return std::unexpected(r.error());
  // A list far longer than the three slots is refused by its length,
  // before a million entries are read one by one.
  if (const Json* slots = f["aiShortcuts"];
      slots != nullptr && slots->is_array() && slots->size() > settings::kMaxSettingsListEntries) {
    // The same sentence as in check_ai_shortcuts, so a list of four and a list of a million get
    // one answer.
    return std::unexpected(std::string(kNotThreeSlots));
  }
  if (auto r = take("aiShortcuts", settings::ai_shortcuts_from_json, u.ai_shortcuts); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = take("visiblePacks", json_to_string_list, u.visible_packs); !r) return std::unexpected(r.error());
  if (auto r = take("modeToggleVisibility", settings::mode_toggle_visibility_from_json, u.mode_toggle_visibility);
      !r) {
    return std::unexpected(r.error());
  }
  if (auto r = take("showAiShortcuts", json_to_bool, u.show_ai_shortcuts); !r) return std::unexpected(r.error());
  if (auto r = take("autoDetectPack", json_to_bool, u.auto_detect_pack); !r) return std::unexpected(r.error());
  return u;
}

// A vault whose lock cannot be had counts as empty. The vault lock is released on return, so
// callers get a snapshot and hold no vault lock when they go on to lock the active domain.
bool vault_has_content(AppState& state) {
  auto vault = state.vault->lock();
  return vault && (*vault)->has_content();
}

// The part of a URL after "http(s)://" up to the first '/', '?' or '#'.
std::string_view url_host_part(std::string_view after_scheme) {
  // Without any of the three characters find_first_of gives npos and the whole rest is the host:
  // "example.org?q=1" gives "example.org", "example.org" stays as it is, "/x" gives an empty view.
  return after_scheme.substr(0, after_scheme.find_first_of("/?#"));
}

// Trims the slots in place, so the caller must store this same vector to keep the trimmed texts.
// The first enabled slot that breaks a rule decides the error.
std::expected<void, std::string> check_ai_shortcuts(std::vector<AiShortcut>& slots) {
  if (slots.size() != 3) return std::unexpected(std::string(kNotThreeSlots));
  for (AiShortcut& slot : slots) {
    slot.name = std::string(text::trim_white_space(slot.name));
    slot.url = std::string(text::trim_white_space(slot.url));
  }
  for (const AiShortcut& slot : slots) {
    // A disabled slot may stay half filled in; it is trimmed but otherwise stored as given.
    if (!slot.enabled) continue;
    if (slot.name.empty()) return std::unexpected(std::string("Enabled AI shortcut must have a name"));
    std::string_view url = slot.url;
    std::string_view rest;
    if (url.starts_with("https://")) {
      rest = url.substr(8);
    } else if (url.starts_with("http://")) {
      rest = url.substr(7);
    } else {
      return std::unexpected("AI shortcut '" + slot.name + "' URL must start with http:// or https://");
    }
    if (url_host_part(rest).empty()) {
      return std::unexpected("AI shortcut '" + slot.name + "' URL must include a valid host");
    }
  }
  return {};
}

}  // namespace

// Applies the given fields to the settings, brings the active domain into line with them, saves,
// and answers with the settings as they now stand. The order matters: sanitize() runs once all
// fields are in, and the active domain is worked out from the sanitized values.
CommandResultValue update_settings(Ctx& ctx, const ArgReader& args) {
  auto update = read_update(args);
  if (!update) return std::unexpected(update.error());
  AppState& state = ctx.state;
  const packs::PackRegistry& registry = *state.pack_registry;

  // Held to the end of the function, so no other command that takes this lock sees or saves
  // settings halfway through an update. The vault and active domain locks are taken inside it, one
  // after the other.
  auto held = state.settings->lock();
  if (!held) return std::unexpected(std::string(kSettingsLockPoisoned));
  AppSettings& s = **held;

  if (update->language) s.language = *update->language;
  // Kept within 1 to 60 minutes instead of being refused: 0 becomes 1 and 90 becomes 60.
  if (update->auto_clear_minutes) s.auto_clear_minutes = std::clamp<std::uint64_t>(*update->auto_clear_minutes, 1, 60);
  if (update->onboarding_complete) s.onboarding_complete = *update->onboarding_complete;
  if (update->legend_tip_dismissed) s.legend_tip_dismissed = *update->legend_tip_dismissed;
  if (update->clinical_date_mode) s.clinical_date_mode = *update->clinical_date_mode;

  // The old registration goes first in all three cases: null clears the setting, a blank text is
  // stored with nothing registered, and other text must parse and register before it is stored.
  if (update->hotkey_given) {
    ctx.host.unregister_all_shortcuts();
    if (!update->hotkey) {
      s.hotkey.reset();
    } else if (std::string_view trimmed = text::trim_white_space(*update->hotkey); trimmed.empty()) {
      s.hotkey = *update->hotkey;
    } else {
      // The trimmed text is parsed, while the setting keeps the text as it was sent, spaces
      // included.
      auto accelerator = parse_accelerator(trimmed);
      if (!accelerator) return std::unexpected("Invalid shortcut '" + std::string(trimmed) + "': " + accelerator.error());
      if (auto registered = ctx.host.register_shortcut(*accelerator); !registered) {
        return std::unexpected("Failed to register shortcut: " + registered.error());
      }
      s.hotkey = *update->hotkey;
    }
  }

  if (update->default_domain) {
    const std::string& id = *update->default_domain;
    // Resolved only to learn whether the id names a usable pack; the merged result itself is not
    // used. This has to come before the id is copied into the three settings below.
    if (auto merged = registry.resolve_merged(id); !merged) return std::unexpected(merged.error().message());
    auto preset = default_preset_for_pack(registry, id);
    s.default_domain = id;
    s.primary_pack = id;
    s.active_preset = preset;
    // With content in the vault the running session keeps its pack here; the new default then
    // shows only in the settings.
    if (!vault_has_content(state)) {
      if (auto domain = state.active_domain.lock()) {
        (*domain)->primary_pack = id;
        (*domain)->active_preset = preset;
      }
    }
  }

  if (update->ai_shortcuts) {
    // Checked before the move, since the check also trims the slots that are stored.
    if (auto checked = check_ai_shortcuts(*update->ai_shortcuts); !checked) return std::unexpected(checked.error());
    s.ai_shortcuts = std::move(*update->ai_shortcuts);
  }

  // Taken before the list is replaced, because the switch-on rule below compares the old number of
  // packs with the new one.
  const std::size_t old_count = s.visible_packs.size();
  // Must be worked out before the next line moves the list away. It counts the packs as received,
  // before sanitize() has run.
  const bool received_several = update->visible_packs && update->visible_packs->size() > 1;
  if (update->visible_packs) s.visible_packs = std::move(*update->visible_packs);
  if (update->mode_toggle_visibility) s.mode_toggle_visibility = *update->mode_toggle_visibility;
  if (update->show_ai_shortcuts) s.show_ai_shortcuts = *update->show_ai_shortcuts;

  bool auto_switched_on = false;
  // An explicit choice wins. Otherwise detection is switched on when a request that also completes
  // onboarding goes from fewer than two packs to several: one pack before, three received and
  // onboardingComplete true turns it on, while two before and three received leaves it alone.
  if (update->auto_detect_pack) {
    s.auto_detect_pack = *update->auto_detect_pack;
  } else if (old_count < 2 && received_several && update->onboarding_complete == true) {
    s.auto_detect_pack = true;
    auto_switched_on = true;
  }
  // From here on visible_packs must hold at least one entry, as front() is taken from it below
  // without a test.
  s.sanitize();

  // Asked before the active domain is locked, so the vault lock and the domain lock are not held
  // together.
  const bool has_session = vault_has_content(state);
  if (auto held_domain = state.active_domain.lock()) {
    ActiveDomainState& d = **held_domain;
    // Detection has something to choose between only with several packs. With a single one the
    // else branch turns it off and makes that pack the active one.
    if (s.visible_packs.size() > 1) {
      // The running mode follows the setting only when this request set it or switched it on. Any
      // other update, such as a new language, leaves the mode of the current session alone.
      if (update->auto_detect_pack || auto_switched_on) {
        d.auto_mode = s.auto_detect_pack;
        if (!s.auto_detect_pack) d.auto_detected_pack.reset();
      }
      const bool visible = std::find(s.visible_packs.begin(), s.visible_packs.end(), d.primary_pack) !=
                           s.visible_packs.end();
      if (visible) {
        // A pack that is still visible is replaced by the default only while the vault is empty;
        // with a session open it stays.
        if (!has_session && d.primary_pack != s.default_domain) {
          d.primary_pack = s.default_domain;
          d.active_preset = default_preset_for_pack(registry, s.default_domain);
        }
      } else {
        // The active pack is no longer on offer, so it is replaced even during a session. The
        // detected pack is forgotten with it.
        d.primary_pack = s.visible_packs.front();
        d.active_preset = default_preset_for_pack(registry, d.primary_pack);
        d.auto_detected_pack.reset();
      }
    } else {
      d.auto_mode = false;
      d.auto_detected_pack.reset();
      d.primary_pack = s.visible_packs.front();
      d.active_preset = default_preset_for_pack(registry, d.primary_pack);
    }
  }

  // Written while the settings lock is still held, so two updates cannot reach the file in the
  // opposite order to their changes in memory.
  if (auto saved = settings::save_settings(s, state.settings_dir()); !saved) return std::unexpected(saved.error());
  return settings::settings_json(s);
}

// Chooses the pack in use. A manual choice becomes the saved one; in automatic mode the saved pack
// and preset stay and only the active domain moves, so the manual choice is still there later.
CommandResultValue update_pack_selection(Ctx& ctx, const ArgReader& args) {
  auto pack_arg = args.string("primaryPack");
  if (!pack_arg) return std::unexpected(pack_arg.error());
  auto preset_arg = args.optional_string("activePreset");
  if (!preset_arg) return std::unexpected(preset_arg.error());
  auto auto_arg = args.optional_bool("autoMode");
  if (!auto_arg) return std::unexpected(auto_arg.error());

  AppState& state = ctx.state;
  const packs::PackRegistry& registry = *state.pack_registry;
  bool automatic = false;
  std::string pack;
  std::optional<std::string> preset;
  {
    // The block ends the settings lock before the active domain is locked; pack, preset and mode
    // are carried out of it in the locals above.
    auto held = state.settings->lock();
    if (!held) return std::unexpected(std::string(kSettingsLockPoisoned));
    AppSettings& s = **held;
    // Asking for automatic mode with one visible pack gives manual mode.
    automatic = auto_arg->value_or(false) && s.visible_packs.size() > 1;
    const bool visible = std::find(s.visible_packs.begin(), s.visible_packs.end(), *pack_arg) != s.visible_packs.end();
    // A pack that is not visible is replaced, not refused: with packs A and B visible, a request
    // for C selects A.
    pack = visible ? *pack_arg : s.visible_packs.front();
    preset = *preset_arg ? *preset_arg : default_preset_for_pack(registry, pack);
    // Pack and preset are tried together, with the pack finally chosen and not the one asked for,
    // before any setting changes.
    auto merged = registry.resolve_merged(pack, preset ? std::optional<std::string_view>(*preset) : std::nullopt);
    if (!merged) return std::unexpected(merged.error().message());
    s.auto_detect_pack = automatic;
    if (!automatic) {
      s.primary_pack = pack;
      s.active_preset = preset;
    }
    if (auto saved = settings::save_settings(s, state.settings_dir()); !saved) return std::unexpected(saved.error());
  }
  auto held_domain = state.active_domain.lock();
  if (!held_domain) return std::unexpected(std::string(kActiveDomainLockPoisoned));
  ActiveDomainState& d = **held_domain;
  d.auto_mode = automatic;
  d.primary_pack = pack;
  d.active_preset = preset;
  // In automatic mode the last detected pack is kept.
  if (!automatic) d.auto_detected_pack.reset();
  return active_domain_json(d);
}

// Takes the locks one at a time and works on copies, so the status is a series of short snapshots
// and holds up no other command for its whole run. The parts can therefore stem from slightly
// different moments.
CommandResultValue get_app_status(Ctx& ctx, const ArgReader&) {
  AppState& state = ctx.state;
  AppSettings settings_copy;
  if (auto held = state.settings->lock()) {
    settings_copy = **held;
  } else {
    return std::unexpected(std::string(kSettingsLockPoisoned));
  }
  ActiveDomainState domain;
  if (auto held = state.active_domain.lock()) {
    domain = **held;
  } else {
    return std::unexpected(std::string(kActiveDomainLockPoisoned));
  }
  Json status = Json::object();
  std::optional<std::string> load_error;
  {
    auto vault = state.vault->lock();
    if (!vault) return std::unexpected(std::string(kVaultLockPoisoned));
    auto model = model_manager::resolve_model_dir_with_id(state.settings_dir());
    // A folder whose engine failed to load is not ready: the scrubs run the
    // rules alone, and "modelError" says why.
    load_error = state.engine->last_load_error();
    // Both conditions count: with a model folder present and a load error recorded, modelReady is
    // false while modelId still names the folder's model.
    const bool ready = model.has_value() && !load_error;
    status["modelReady"] = ready;
    status["modelId"] = model ? model->id : std::string(model_manager::kDefaultModelId);
    status["offlineLocked"] = ready;
    // The limit comes from the settings copy taken above, so the settings lock is not needed while
    // the vault is held.
    status["inactivityRemainingSecs"] = (*vault)->remaining_secs(settings_copy.auto_clear_minutes);
    status["hasActiveSession"] = (*vault)->has_content();
  }
  status["settings"] = settings::settings_json(settings_copy);
  status["activeDomain"] = active_domain_json(domain);
  if (load_error) {
    status["modelError"] = "The AI model could not be loaded (" + *load_error +
                           "); scrubs use the built-in rule-based redaction alone.";
  }
  return status;
}

CommandResultValue list_packs(Ctx& ctx, const ArgReader&) {
  return packs::pack_list_json(ctx.state.pack_registry->list_summaries());
}

CommandResultValue get_third_party_licenses(Ctx&, const ArgReader&) {
  return Json(std::string(notices::third_party_licenses));
}

CommandResultValue list_ocr_languages(Ctx& ctx, const ArgReader&) {
  // The provider is made and used inside the callback, and its error is turned into text there, so
  // only plain values come back to the command.
  auto languages = ctx.blocking([]() -> std::expected<std::vector<ocr::OcrLanguageStatus>, std::string> {
    auto provider = ocr::default_ocr_provider();
    auto list = provider->list_available_ocr_languages();
    if (!list) return std::unexpected(list.error().message());
    return std::move(*list);
  });
  if (!languages) return std::unexpected(languages.error());
  return ocr::language_statuses_json(*languages);
}

}  // namespace quorvel::app::commands
