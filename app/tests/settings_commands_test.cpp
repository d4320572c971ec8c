// Settings, pack and status commands.
#include "command_fixture.hpp"

#include <quorvel/app/settings_json.hpp>

namespace quorvel::app::testing {
namespace {

using SettingsCommandsTest = CommandTest;

std::string req(const Json& fields) { return dump_json(Json{{"req", fields}}); }

// Puts the given shortcut in the first of exactly three slots. The third is disabled with an empty
// name and an ftp address, so each accepted list also shows that disabled slots are not checked.
Json shortcuts(Json first) {
  return Json::array({std::move(first), {{"id", "claude"}, {"enabled", true}, {"name", "Claude"}, {"url", "https://claude.ai/new"}},
                      {{"id", "chatgpt"}, {"enabled", false}, {"name", ""}, {"url", "ftp:x"}}});
}

TEST_F(SettingsCommandsTest, AutoClearMinutesIsClampedToOneToSixty) {
  // Both limits, 1 and 60, pass unchanged and their neighbours 0 and 61 are pulled in. 17 has to
  // come last, because the file check after the loop reads the last saved value.
  for (auto [given, stored] : {std::pair{0, 1}, {61, 60}, {1, 1}, {60, 60}, {17, 17}}) {
    EXPECT_EQ(ok("update_settings", req({{"autoClearMinutes", given}}))["autoClearMinutes"], stored) << given;
  }
  EXPECT_EQ(settings::load_settings(data_.path()).auto_clear_minutes, 17u) << "the file is written";
}

TEST_F(SettingsCommandsTest, Hotkeys) {
  // A blank hotkey is kept as typed but registers nothing with the host.
  EXPECT_EQ(ok("update_settings", req({{"hotkey", " "}}))["hotkey"], " ");
  EXPECT_TRUE(host_.registered_shortcuts().empty());

  EXPECT_EQ(ok("update_settings", req({{"hotkey", "  Ctrl+Alt+Q "}}))["hotkey"], "  Ctrl+Alt+Q ");
  ASSERT_EQ(host_.registered_shortcuts().size(), 1u);
  EXPECT_EQ(accelerator_label(host_.registered_shortcuts()[0]), "Ctrl+Alt+Q");

  // The old shortcut is released although the new text turns out to be invalid, so a bad key
  // leaves the stored setting as it was and the host with no registration at all.
  EXPECT_EQ(error("update_settings", req({{"hotkey", "Ctrl+Kay"}})), "Invalid shortcut 'Ctrl+Kay': unknown key `Kay`");
  EXPECT_EQ(ok("get_app_status")["settings"]["hotkey"], "  Ctrl+Alt+Q ") << "the previous text stays";
  EXPECT_TRUE(host_.registered_shortcuts().empty()) << "while no shortcut is registered any more";

  host_.fail_shortcut_registration("taken by another program");
  EXPECT_EQ(error("update_settings", req({{"hotkey", "Ctrl+J"}})), "Failed to register shortcut: taken by another program");

  // Null removes the hotkey, while a missing key keeps it. The registration failure set above does
  // not matter here, since there is nothing to register.
  EXPECT_TRUE(ok("update_settings", req({{"hotkey", nullptr}}))["hotkey"].is_null());
  EXPECT_TRUE(ok("update_settings", req({{"language", "nl"}}))["hotkey"].is_null()) << "absent leaves it";

  host_.fail_shortcut_registration(std::nullopt);
  // The array form: twelve values in the request's order.
  Json as_array = Json::array({"fr", "Ctrl+B", 9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr});
  const Json saved = ok("update_settings", req(as_array));
  EXPECT_EQ(saved["language"], "fr");
  EXPECT_EQ(saved["hotkey"], "Ctrl+B");
  EXPECT_EQ(saved["autoClearMinutes"], 9);
  // Dropping one element leaves 11. A short array is refused whole instead of being read as if the
  // last field were absent.
  as_array.erase(11);
  EXPECT_EQ(error("update_settings", req(as_array)),
            "invalid args `req` for command `update_settings`: invalid length 11, expected struct "
            "UpdateSettingsRequest with 12 elements");
  // The alias counts as the same field, so giving both is a duplicate, reported under the main
  // name.
  EXPECT_EQ(error("update_settings", req({{"onboardingComplete", true}, {"onboardingCompleted", true}})),
            "invalid args `req` for command `update_settings`: duplicate field `onboardingComplete`");
}

TEST_F(SettingsCommandsTest, AnErrorKeepsTheEarlierChangesUnsaved) {
  // The language is applied in memory before the domain is refused, so fr survives the error while
  // the file keeps en. The domain id is matched exactly: "Medical" fails, though visiblePacks
  // accepts " Finance " and normalises it.
  EXPECT_EQ(error("update_settings", req({{"language", "fr"}, {"defaultDomain", "Medical"}})),
            "unknown domain pack: Medical");
  EXPECT_EQ(ok("get_app_status")["settings"]["language"], "fr");
  EXPECT_EQ(settings::load_settings(data_.path()).language, "en") << "nothing was saved";
}

TEST_F(SettingsCommandsTest, AiShortcutChecks) {
  struct Case {
    Json first;
    std::optional<std::string> error;
  };
  auto slot = [](const char* name, const char* url, bool enabled = true) {
    return Json{{"id", "gemini"}, {"enabled", enabled}, {"name", name}, {"url", url}};
  };
  // The scheme is compared with case, so HTTPS fails. The host is what lies between the scheme and
  // the next slash, question mark or hash, and it only has to be non-empty: "my host" passes. A
  // disabled slot skips these checks.
  const Case cases[] = {
      {slot(" Gemini ", " https://gemini.google.com/app "), std::nullopt},
      {slot("", "https://x.example"), "Enabled AI shortcut must have a name"},
      {slot("Mine", "HTTPS://x.example"), "AI shortcut 'Mine' URL must start with http:// or https://"},
      {slot("Mine", "https://"), "AI shortcut 'Mine' URL must include a valid host"},
      {slot("Mine", "http:///path"), "AI shortcut 'Mine' URL must include a valid host"},
      {slot("Mine", "https://?q"), "AI shortcut 'Mine' URL must include a valid host"},
      {slot("Mine", "https://#x"), "AI shortcut 'Mine' URL must include a valid host"},
      {slot("Mine", "https://my host/"), std::nullopt},
      {slot("", "ftp:x", false), std::nullopt},
  };
  for (const Case& c : cases) {
    CommandResult r = call("update_settings", req({{"aiShortcuts", shortcuts(c.first)}}));
    if (c.error) {
      EXPECT_FALSE(r.ok) << c.first.dump();
      EXPECT_EQ(r.body, *c.error);
    } else {
      EXPECT_TRUE(r.ok) << c.first.dump() << r.body;
    }
  }
  const Json saved = ok("update_settings", req({{"aiShortcuts", shortcuts(slot(" Gemini ", " https://g.example/app "))}}));
  EXPECT_EQ(saved["aiShortcuts"][0]["name"], "Gemini");
  EXPECT_EQ(saved["aiShortcuts"][0]["url"], "https://g.example/app");
  Json two = shortcuts(slot("a", "https://a"));
  two.erase(2);
  EXPECT_EQ(error("update_settings", req({{"aiShortcuts", two}})), "AI shortcuts must contain exactly 3 slots");
  // A million nulls are no shortcuts either, yet the answer names the count, so a list of the
  // wrong length is refused for its length first.
  const Json million(std::vector<std::nullptr_t>(1'000'000, nullptr));
  EXPECT_EQ(error("update_settings", req({{"aiShortcuts", million}})), "AI shortcuts must contain exactly 3 slots");
}

TEST_F(SettingsCommandsTest, TheFirstRunSaveSwitchesAutomaticDetectionOn) {
  settings_.visible_packs = {"general"};
  // With one visible pack this switches automatic detection off, so the true below can only come
  // from the first-run save.
  settings_.sanitize();
  const Json saved = ok("update_settings", req({{"onboardingComplete", true},
                                                {"visiblePacks", {"general", "medical", "legal"}}}));
  EXPECT_EQ(saved["autoDetectPack"], true);
  EXPECT_EQ(ok("get_app_status")["activeDomain"]["autoMode"], true);
}

TEST_F(SettingsCommandsTest, ADefaultDomainChangeMovesTheActivePackOnlyWithoutASession) {
  settings_.auto_detect_pack = false;
  ok("update_settings", req({{"defaultDomain", "medical"}}));
  Json domain = ok("get_app_status")["activeDomain"];
  EXPECT_EQ(domain["primaryPack"], "medical");
  EXPECT_EQ(domain["activePreset"], "be-gp");

  // This scrub opens a session. From here on a new default no longer moves the active pack, which
  // stays medical.
  scrub("Mail an@example.org");
  ok("update_settings", req({{"defaultDomain", "legal"}}));
  EXPECT_EQ(ok("get_app_status")["activeDomain"]["primaryPack"], "medical");
}

TEST_F(SettingsCommandsTest, OneVisiblePackTakesOverTheActiveDomain) {
  // With a single visible pack there is nothing to choose between, so it becomes the active one
  // and automatic mode goes off.
  const Json saved = ok("update_settings", req({{"visiblePacks", {" Finance "}}}));
  EXPECT_EQ(saved["visiblePacks"], Json::array({"finance"}));
  EXPECT_EQ(saved["autoDetectPack"], false);
  const Json domain = ok("get_app_status")["activeDomain"];
  EXPECT_EQ(domain["primaryPack"], "finance");
  EXPECT_EQ(domain["autoMode"], false);
}

TEST_F(SettingsCommandsTest, PackSelection) {
  settings_.visible_packs = {"general", "legal"};
  // Medical is not visible, so general is selected instead. An absent autoMode reads as false.
  Json d = ok("update_pack_selection", R"({"primaryPack":"medical"})");
  EXPECT_EQ(dump_json(d), R"({"primaryPack":"general","activePreset":null,"autoMode":false,"autoDetectedPack":null})");
  EXPECT_EQ(ok("update_pack_selection", R"({"primaryPack":"legal","autoMode":true})")["autoMode"], true);
  // This call leaves autoMode out, which would store false, as the first call shows. The file
  // still holding true proves that a bad preset is refused before the save.
  EXPECT_EQ(error("update_pack_selection", R"({"primaryPack":"legal","activePreset":"nope"})"),
            "unknown preset 'nope' in pack 'legal'");
  EXPECT_EQ(settings::load_settings(data_.path()).auto_detect_pack, true) << "the failed call saved nothing";

  // With only medical visible, the request for automatic mode is overruled and be-gp is filled in
  // as the preset.
  ok("update_settings", req({{"visiblePacks", {"medical"}}}));
  d = ok("update_pack_selection", R"({"primaryPack":"medical","autoMode":true})");
  EXPECT_EQ(dump_json(d), R"({"primaryPack":"medical","activePreset":"be-gp","autoMode":false,"autoDetectedPack":null})");
}

TEST_F(SettingsCommandsTest, DefaultPresetForPack) {
  const packs::PackRegistry& registry = *state().pack_registry;
  EXPECT_EQ(default_preset_for_pack(registry, "medical"), "be-gp");
  EXPECT_EQ(default_preset_for_pack(registry, "no-such-pack"), std::nullopt);
  EXPECT_EQ(default_preset_for_pack(registry, "general"), std::nullopt);
  const auto* legal = registry.get("legal");
  ASSERT_NE(legal, nullptr);
  // The default is the pack's first preset in map order, so this compares with the registry rather
  // than with a fixed name.
  if (!legal->presets.empty()) {
    EXPECT_EQ(default_preset_for_pack(registry, "legal"), legal->presets.begin()->first);
  }
}

TEST_F(SettingsCommandsTest, StatusWithoutAModelOrASession) {
  settings_.auto_clear_minutes = 7;
  const Json status = ok("get_app_status");
  std::vector<std::string> keys;
  for (auto it = status.begin(); it != status.end(); ++it) keys.push_back(it.key());
  // The comparison covers the order of the keys too. There is no modelError among them, because no
  // load has failed.
  EXPECT_EQ(keys, (std::vector<std::string>{"modelReady", "modelId", "offlineLocked", "inactivityRemainingSecs",
                                            "hasActiveSession", "settings", "activeDomain"}));
  EXPECT_EQ(status["modelReady"], false);
  EXPECT_EQ(status["offlineLocked"], false);
  EXPECT_EQ(status["modelId"], "dir-uvo-dididezeduda-ror8");
  // Without a session the full time is reported: 7 minutes times 60 gives 420 seconds.
  EXPECT_EQ(status["inactivityRemainingSecs"], 420);
  EXPECT_EQ(status["hasActiveSession"], false);
  EXPECT_EQ(status["settings"], settings::settings_json(settings_));
}

TEST_F(SettingsCommandsTest, PacksAndNotices) {
  const Json packs = ok("list_packs");
  std::vector<std::string> ids;
  for (const Json& p : packs) ids.push_back(p["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"general", "medical", "legal", "finance", "school"}));
  const std::string notices = ok("get_third_party_licenses");
  EXPECT_EQ(notices.rfind("Quorvel - Third-Party Notices\n=====", 0), 0u);
  for (const char* listed : {"ONNX Runtime", "libpcre2-8-0", "fonts-dejavu-core", "4. Back-end open-source packages",
                             "dslim/bert-base-NER", "License: MIT", "Permission is hereby granted"}) {
    EXPECT_NE(notices.find(listed), std::string::npos) << listed;
  }
}

}  // namespace
}  // namespace quorvel::app::testing
