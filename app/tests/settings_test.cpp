/*
 * Checks how the settings record is read, repaired, written and located. A file goes through
 * load_settings, which parses the text, fills in missing keys and normalises the record; a fault
 * gives the whole Default record instead of a half-read one. The tests call the parser and the
 * repair step directly where they need the exact error or a single rule, and use temporary folders
 * where the file itself matters. The folder test also depends on process-wide state, the
 * environment and the folder that init_app_dirs records, so the order of its steps matters.
 */
#include <quorvel/app/settings.hpp>
#include <quorvel/app/settings_json.hpp>

#include "https_fixture.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {
namespace fs = std::filesystem;
using quorvel::testsupport::read_file;
using quorvel::testsupport::TempDir;
using quorvel::testsupport::write_file;
using namespace quorvel::app::settings;

// What an empty object reads as: the missing-key values, then normalised.
AppSettings missing_key_record() {
  // Starts from the Default record and changes only what differs: a missing hotkey key means no
  // hotkey, while the Default record has one. That difference lets the tests tell an empty object
  // from a discarded file.
  AppSettings s;
  s.hotkey.reset();
  s.default_domain = "general";  // "" repaired from primaryPack
  return s;
}

// One settings file and what reading it must give. The result is described as a change to the
// missing-key record, so a case names only the fields its text sets.
struct ReadCase {
  const char* name;
  std::string text;
  // Applied to missing_key_record() to give the expected result; null when
  // the file must be discarded for the Default record.
  std::function<void(AppSettings&)> expect;
};

// The separator goes before each element but the first, so the list has no trailing comma, which
// JSON forbids and which would hide the limit under test.
std::string repeated(const std::string& element, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i ? ", " : "") + element;
  return out;
}

// `count` valid shortcuts, "s0" to "s{count-1}".
std::string shortcuts(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    out += (i ? ", " : "") + std::string(R"({"id": "s)") + n + R"(", "enabled": true, "name": "S)" + n +
           R"(", "url": "https://s)" + n + R"(.example/"})";
  }
  return out;
}

TEST(SettingsReader, FileCases) {
  // A fault in one key discards the whole file: in the case of -1 minutes the valid language fr is
  // lost too. 18446744073709551615 is the largest unsigned 64-bit value and is kept; one more is
  // refused. Sixty-four shortcuts are read and then cut to three, while a 65th makes the file
  // invalid.
  const std::vector<ReadCase> cases = {
      {"empty object", "{}", [](AppSettings&) {}},
      {"blank after the object", "{} \n\t", [](AppSettings&) {}},
      {"alias onboardingCompleted", R"({"onboardingCompleted": true})",
       [](AppSettings& s) { s.onboarding_complete = true; }},
      {"alias onboarding_completed", R"({"onboarding_completed": true})",
       [](AppSettings& s) { s.onboarding_complete = true; }},
      {"field and its alias", R"({"onboardingComplete": true, "onboarding_completed": true})", nullptr},
      {"key given twice", R"({"language": "fr", "language": "de"})", nullptr},
      {"unknown key skipped, duplicates inside it too", R"({"future": {"a": 1, "a": [2]}, "language": "nl"})",
       [](AppSettings& s) { s.language = "nl"; }},
      {"keys are case-sensitive", R"({"Language": "fr"})", [](AppSettings&) {}},
      {"zero minutes stay zero", R"({"autoClearMinutes": 0})", [](AppSettings& s) { s.auto_clear_minutes = 0; }},
      {"negative minutes", R"({"language": "fr", "autoClearMinutes": -1})", nullptr},
      {"minutes as a string", R"({"autoClearMinutes": "5"})", nullptr},
      {"minutes with a fraction", R"({"autoClearMinutes": 5.0})", nullptr},
      {"minutes with an exponent", R"({"autoClearMinutes": 5e0})", nullptr},
      {"minutes past 64 bits", R"({"autoClearMinutes": 18446744073709551616})", nullptr},
      {"largest minutes", R"({"autoClearMinutes": 18446744073709551615})",
       [](AppSettings& s) { s.auto_clear_minutes = 18446744073709551615u; }},
      {"unknown mode toggle value", R"({"showAiShortcuts": false, "modeToggleVisibility": "never"})", nullptr},
      {"mode toggle always", R"({"modeToggleVisibility": "always"})",
       [](AppSettings& s) { s.mode_toggle_visibility = ModeToggleVisibility::Always; }},
      {"unknown clinical date mode", R"({"clinicalDateMode": "weekly"})", nullptr},
      {"relative clinical dates", R"({"clinicalDateMode": "relative"})",
       [](AppSettings& s) { s.clinical_date_mode = quorvel::core::ClinicalDateMode::Relative; }},
      {"null for a required text", R"({"language": null})", nullptr},
      {"null hotkey and preset", R"({"hotkey": null, "activePreset": null})", [](AppSettings&) {}},
      {"hotkey and preset given", R"({"hotkey": "Alt+X", "activePreset": "be-gp"})",
       [](AppSettings& s) {
         s.hotkey = "Alt+X";
         s.active_preset = "be-gp";
       }},
      {"list element not a string", R"({"visiblePacks": ["general", 1]})", nullptr},
      {"shortcut without url", R"({"aiShortcuts": [{"id": "x", "enabled": true, "name": "X"}]})", nullptr},
      {"shortcut key given twice",
       R"({"aiShortcuts": [{"id": "x", "id": "y", "enabled": true, "name": "X", "url": "u"}]})", nullptr},
      {"text after the object", "{} x", nullptr},
      {"second object", "{}{}", nullptr},
      {"not an object", "[]", nullptr},
      {"empty file", "", nullptr},
      {"byte-order mark", "\xEF\xBB\xBF{}", nullptr},
      {"invalid UTF-8", "{\"language\": \"\xC3\x28\"}", nullptr},
      {"64 shortcuts: the first three kept", R"({"aiShortcuts": [)" + shortcuts(64) + "]}",
       [](AppSettings& s) {
         s.ai_shortcuts = {{"s0", true, "S0", "https://s0.example/"},
                           {"s1", true, "S1", "https://s1.example/"},
                           {"s2", true, "S2", "https://s2.example/"}};
       }},
      {"65 shortcuts: past the list limit", R"({"aiShortcuts": [)" + shortcuts(65) + "]}", nullptr},
      {"65 visible packs: past the list limit", R"({"visiblePacks": [)" + repeated("\"general\"", 65) + "]}", nullptr},
      {"deep nesting in an unknown key", "{\"x\": " + std::string(200, '[') + std::string(200, ']') + "}", nullptr},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path() / "settings.json", c.text);
    const AppSettings loaded = load_settings(dir.path());
    if (!c.expect) {
      EXPECT_EQ(loaded, AppSettings{});
      continue;
    }
    AppSettings expected = missing_key_record();
    c.expect(expected);
    EXPECT_EQ(loaded, expected);
  }
}

TEST(SettingsReader, NoFileGivesTheDefaultRecord) {
  TempDir dir;
  const AppSettings s = load_settings(dir.path());
  EXPECT_EQ(s, AppSettings{});
  EXPECT_EQ(s.hotkey, "CommandOrControl+Shift+K");
  EXPECT_EQ(s.visible_packs, (std::vector<std::string>{"general", "medical", "legal", "finance", "school"}));
  // A folder in place of the file is unreadable, not fatal.
  fs::create_directory(dir.path() / "settings.json");
  EXPECT_EQ(load_settings(dir.path()), AppSettings{});
}

// What is not an ordinary settings file gives the defaults at once: a FIFO
// without a writer would block start-up, a device or a sparse file of
// gigabytes would be read without end.
TEST(SettingsReader, InputsThatAreNotOrdinaryFilesGiveTheDefaults) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  // Language fr differs from the default en, so a reader that took the oversized file would be
  // noticed. Padding with blanks after the object keeps the JSON valid, which leaves the size as
  // the only reason to refuse it.
  const std::string valid = R"({"language": "fr"})";
  const Case cases[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"3 GiB sparse file",
       [](const fs::path& p) {
         write_file(p, "");
         // Extending the empty file gives it a length of 3 GiB without writing that much data. The
         // 64-bit type is needed because 3 << 30 does not fit in a 32-bit int.
         fs::resize_file(p, std::uint64_t{3} << 30);
       }},
      {"valid, one byte past 1 MiB",
       [&](const fs::path& p) { write_file(p, valid + std::string(kMaxSettingsFileBytes - valid.size() + 1, ' ')); }},
      {"a million shortcuts",
       [](const fs::path& p) {
         std::string text = R"({"aiShortcuts": [)";
         for (int i = 0; i < 1'000'000; ++i) text += R"({"id": "a", "enabled": true, "name": "A", "url": "u"},)";
         // Each entry ends with a comma, so the last one is overwritten by the bracket that closes
         // the list. At 54 bytes an entry the text reaches about 54 MB, far past the size limit.
         text.back() = ']';
         write_file(p, text + "}");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir.path() / "settings.json");
    EXPECT_EQ(load_settings(dir.path()), AppSettings{});
  }
  // At the limit it is still read.
  TempDir dir;
  // The object plus the blanks come to exactly kMaxSettingsFileBytes, one byte less than the
  // refused case above, so the limit itself is allowed.
  write_file(dir.path() / "settings.json", valid + std::string(kMaxSettingsFileBytes - valid.size(), ' '));
  EXPECT_EQ(load_settings(dir.path()).language, "fr");
}

TEST(SettingsReader, ErrorsNameTheKeyOrValue) {
  EXPECT_EQ(settings_from_json_text(R"({"language": "x", "language": "y"})").error(), "duplicate field `language`");
  // A field and its alias fill the same slot, so the error gives the main name even though the
  // text spells the second key differently.
  EXPECT_EQ(settings_from_json_text(R"({"onboardingComplete": true, "onboardingCompleted": false})").error(),
            "duplicate field `onboardingComplete`");
  EXPECT_EQ(mode_toggle_visibility_from_json(quorvel::Json("never")).error(),
            "unknown variant `never`, expected one of `hide`, `auto`, `always`");
  auto shortcut = ai_shortcuts_from_json(quorvel::Json::parse(R"([{"id": "a", "enabled": true, "name": "A"}])"));
  EXPECT_EQ(shortcut.error(), "missing field `url`");
  // A list past the limit is refused from its length, before any entry is read.
  auto million = ai_shortcuts_from_json(quorvel::Json(std::vector<std::nullptr_t>(1'000'000, nullptr)));
  EXPECT_EQ(million.error(), "invalid length 1000000, expected at most 64 entries");
  // The document reader adds the key to the message, which the list reader above cannot name,
  // since it is given only the list.
  EXPECT_EQ(settings_from_json_text(R"({"visiblePacks": [)" + repeated("\"general\"", 65) + "]}").error(),
            "invalid length 65, expected at most 64 entries for key `visiblePacks`");
  auto wrong = ai_shortcut_from_json(quorvel::Json::parse(R"({"id": "a", "enabled": "yes", "name": "A", "url": "u"})"));
  EXPECT_EQ(wrong.error(), "invalid type: string, expected a boolean for key `enabled`");
}

// Faults of the document itself: which objects refuse a repeated key, and
// which fault is named when there are several.
TEST(SettingsReader, DocumentFaults) {
  struct Case {
    std::string text;
    const char* error;  // nullptr: read
  };
  // Repeated keys are refused at the top level and inside shortcut entries, but not below unknown
  // keys, even one that holds its own aiShortcuts. An array standing where a shortcut belongs is a
  // type error, since its inner object is no shortcut. Bytes count from 1: the object takes 18 and
  // the blank is 19, so the stray x is byte 20. With two faults, a number out of range is named
  // before a repeated key, but a repeated key before a missing brace.
  const Case cases[] = {
      {R"({"aiShortcuts": [{"id": "a", "id": "b", "enabled": true, "name": "A", "url": "u"}]})",
       "duplicate field `id`"},
      {R"({"other": {"k": 1, "k": 2}, "language": "fr"})", nullptr},
      {R"({"aiShortcuts": [[{"k": 1, "k": 2}]]})",
       "invalid type: array, expected struct AiShortcut for key `aiShortcuts`"},
      {R"({"other": [{"aiShortcuts": [{"k": 1, "k": 2}]}]})", nullptr},
      {R"({"other": )" + std::string(200, '[') + std::string(200, ']') + "}", "recursion limit exceeded"},
      {R"({"language": "x", "language": "y")", "duplicate field `language`"},
      {R"({"language": "fr"} x)", "invalid JSON at byte 20"},
      {R"({"language": "x", "language": "y", "autoClearMinutes": 1e400})", "invalid JSON: number out of range"},
      {R"({"autoClearMinutes": -0})", nullptr},
      {R"({"autoClearMinutes": -3})", "invalid value: integer `-3`, expected u64 for key `autoClearMinutes`"},
      {R"({"autoClearMinutes": 1.5})", "invalid type: number, expected u64 for key `autoClearMinutes`"},
      {R"({"visiblePacks": ["general", 7]})", "invalid type: number, expected a string for key `visiblePacks`"},
  };
  for (const Case& c : cases) {
    auto read = settings_from_json_text(c.text);
    if (c.error == nullptr) {
      // The message is built only when the expectation fails, so error() is not called on a
      // successful read.
      EXPECT_TRUE(read) << c.text << ": " << read.error();
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error(), c.error) << c.text;
    }
  }
}

struct SanitizeCase {
  const char* name;
  std::vector<std::string> visible;
  std::string primary;
  std::string domain;
  bool auto_detect;
  std::vector<std::string> want_visible;
  std::string want_primary;
  std::string want_domain;
  bool want_auto_detect;
};

TEST(SettingsRepair, PackFields) {
  // Ids are trimmed, with the no-break space counted as blank, lower-cased, and dropped when
  // unknown or repeated; an empty list becomes general. A primary pack that is not visible gives
  // way to the default domain if that is visible, else to the first visible pack: school with
  // Legal gives legal, and Medical with an empty domain gives legal, the first of legal and
  // finance. One remaining pack turns automatic detection off; with more it stays as given.
  const std::vector<SanitizeCase> cases = {
      {"blanks, capitals, unknown id", {" Medical ", "MEDICAL", "unknown"}, "general", "general", true,
       {"medical"}, "medical", "medical", false},
      {"empty list", {}, "legal", "legal", true, {"general"}, "general", "general", false},
      {"domain from an invisible primary", {"legal", "finance"}, "Medical", "", true,
       {"legal", "finance"}, "legal", "legal", true},
      {"first occurrence wins, order kept", {"finance", "general", "Finance"}, "GENERAL", "\u00a0finance\t", false,
       {"finance", "general"}, "general", "finance", false},
      {"empty domain and primary", {"school", "legal"}, "", "", true, {"school", "legal"}, "school", "school", true},
      {"invisible primary takes the domain", {"general", "legal"}, "school", "Legal", true,
       {"general", "legal"}, "legal", "legal", true},
  };
  for (const SanitizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppSettings s;
    s.visible_packs = c.visible;
    s.primary_pack = c.primary;
    s.default_domain = c.domain;
    s.auto_detect_pack = c.auto_detect;
    // The repair does not compare the preset with those the pack has, so an unknown name has to
    // come through unchanged.
    s.active_preset = "not-checked";
    s.sanitize();
    EXPECT_EQ(s.visible_packs, c.want_visible);
    EXPECT_EQ(s.primary_pack, c.want_primary);
    EXPECT_EQ(s.default_domain, c.want_domain);
    EXPECT_EQ(s.auto_detect_pack, c.want_auto_detect);
    EXPECT_EQ(s.active_preset, "not-checked");
  }
}

TEST(SettingsRepair, ExactlyThreeShortcuts) {
  const std::vector<AiShortcut> defaults = default_ai_shortcuts();
  const AiShortcut mine{"mine", false, "Mine", "https://example.org/"};
  struct Case {
    std::size_t given;
    std::vector<std::string> ids;
  };
  // Missing entries are filled by position, not from the start of the defaults: one given entry is
  // followed by claude and chatgpt, two by chatgpt alone. Extra entries are cut, and repeated ids
  // are allowed.
  const std::vector<Case> cases = {
      {0, {"gemini", "claude", "chatgpt"}},
      {1, {"mine", "claude", "chatgpt"}},
      {2, {"mine", "mine", "chatgpt"}},
      {5, {"mine", "mine", "mine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    AppSettings s;
    s.ai_shortcuts.assign(c.given, mine);
    const AppSettings n = normalize_settings(s);
    ASSERT_EQ(n.ai_shortcuts.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(n.ai_shortcuts[i].id, c.ids[i]);
      if (c.ids[i] != "mine") {
        EXPECT_EQ(n.ai_shortcuts[i], defaults[i]);
      }
    }
  }
}

TEST(SettingsDefaults, ShortcutPathsAndQuery) {
  const std::vector<AiShortcut> d = default_ai_shortcuts();
  ASSERT_EQ(d.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"gemini", "/app"}, {"claude", "/new"}, {"chatgpt", "/?temporary-chat=true"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d[i].id, want[i].first);
    EXPECT_TRUE(d[i].enabled);
    EXPECT_TRUE(d[i].url.starts_with("https://"));
    EXPECT_TRUE(d[i].url.ends_with(want[i].second)) << d[i].url;
    // substr(8) skips the scheme. The first slash after it has to be where the wanted ending
    // starts, so nothing but a host stands between. With a one-letter host and /app the address
    // has 13 characters, and 13 - 8 - 4 = 1 is the index of the slash behind that host.
    EXPECT_EQ(d[i].url.substr(8).find('/'), d[i].url.size() - 8 - want[i].second.size()) << "a host in between";
  }
  EXPECT_EQ(d[0].name, "Gemini");
  EXPECT_EQ(d[1].name, "Claude");
  EXPECT_EQ(d[2].name, "ChatGPT");
}

TEST(SettingsWriter, PrettyFileForm) {
  AppSettings s;
  s.visible_packs = {"general"};
  // One entry keeps the expected text short. The writer puts out the record as it stands and does
  // not fill the list up to three.
  s.ai_shortcuts.resize(1);
  const std::string url = s.ai_shortcuts[0].url;
  const std::string want = "{\n"
                           "  \"language\": \"en\",\n"
                           "  \"hotkey\": \"CommandOrControl+Shift+K\",\n"
                           "  \"autoClearMinutes\": 5,\n"
                           "  \"onboardingComplete\": false,\n"
                           "  \"modelId\": \"dir-uvo-dididezeduda-ror8\",\n"
                           "  \"legendTipDismissed\": false,\n"
                           "  \"clinicalDateMode\": \"month_year\",\n"
                           "  \"primaryPack\": \"general\",\n"
                           "  \"activePreset\": null,\n"
                           "  \"defaultDomain\": \"general\",\n"
                           "  \"aiShortcuts\": [\n"
                           "    {\n"
                           "      \"id\": \"gemini\",\n"
                           "      \"enabled\": true,\n"
                           "      \"name\": \"Gemini\",\n"
                           "      \"url\": \"" + url + "\"\n"
                           "    }\n"
                           "  ],\n"
                           "  \"visiblePacks\": [\n"
                           "    \"general\"\n"
                           "  ],\n"
                           "  \"modeToggleVisibility\": \"auto\",\n"
                           "  \"showAiShortcuts\": true,\n"
                           "  \"autoDetectPack\": true\n"
                           "}";
  EXPECT_EQ(settings_pretty_text(s), want);
  s.visible_packs.clear();
  EXPECT_NE(settings_pretty_text(s).find("\"visiblePacks\": [],\n"), std::string::npos);
  // Fifty-two characters reach the closing quote of the hotkey value, enough to show the compact
  // form and the same key order.
  EXPECT_EQ(quorvel::dump_json(settings_json(s)).substr(0, 52), R"({"language":"en","hotkey":"CommandOrControl+Shift+K")");
}

AppSettings custom_record() {
  // Differs from the Default record in nearly every field, so a key that is dropped in writing or
  // reading shows up. The values also have to survive the repair on loading: both packs named are
  // visible and there are three shortcuts, or the loaded record would not equal this one.
  AppSettings s;
  s.language = "fr";
  s.hotkey.reset();
  s.auto_clear_minutes = 0;
  s.onboarding_complete = true;
  s.legend_tip_dismissed = true;
  s.clinical_date_mode = quorvel::core::ClinicalDateMode::Relative;
  s.primary_pack = "legal";
  s.active_preset = "contracts";
  s.default_domain = "finance";
  // The accented letter and the quotes check UTF-8 and escaping on the way through the file.
  s.ai_shortcuts[1] = {"local", false, "Lokale AI \u00e9", "https://ai.example/\"q\""};
  s.visible_packs = {"finance", "legal"};
  s.mode_toggle_visibility = ModeToggleVisibility::Hide;
  s.show_ai_shortcuts = false;
  s.auto_detect_pack = false;
  return s;
}

TEST(SettingsFile, SaveCreatesFoldersAndReadsBack) {
  TempDir dir;
  const fs::path folder = dir.path() / "a" / "b";
  const AppSettings s = custom_record();
  ASSERT_TRUE(save_settings(s, folder).has_value());
  EXPECT_EQ(load_settings(folder), s);
  EXPECT_EQ(read_file(folder / "settings.json"), settings_pretty_text(s));
  // Nothing but the file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  AppSettings changed = s;
  changed.language = "de";
  // This time the file already exists and has to be replaced.
  ASSERT_TRUE(save_settings(changed, folder).has_value());
  EXPECT_EQ(load_settings(folder), changed);
}

TEST(SettingsFile, SaveFailureKeepsTheOldFileAndLeavesNoTemporary) {
  TempDir dir;
  // A file where the folder should be.
  write_file(dir.path() / "plain", "x");
  auto blocked = save_settings(AppSettings{}, dir.path() / "plain" / "sub");
  ASSERT_FALSE(blocked.has_value());
  EXPECT_FALSE(blocked.error().empty());

  // A folder in the way of the final name: the rename fails, the temporary goes.
  fs::create_directories(dir.path() / "cfg" / "settings.json" / "inside");
  auto renamed = save_settings(AppSettings{}, dir.path() / "cfg");
  ASSERT_FALSE(renamed.has_value());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "cfg"), fs::directory_iterator()), 1);
}

TEST(SettingsFile, CutAtEveryOffsetReadsAsDefaultsOrWhole) {
  TempDir dir;
  const AppSettings s = custom_record();
  const std::string whole = settings_pretty_text(s);
  // Cut 0 is the empty file and the last cut is the whole text. The closing brace is the last
  // byte, so a shorter text is not a complete object and reads as the Default record.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    write_file(dir.path() / "settings.json", std::string_view(whole).substr(0, cut));
    const AppSettings loaded = load_settings(dir.path());
    if (loaded != AppSettings{} && loaded != s) ADD_FAILURE() << "a file cut at byte " << cut << " read half";
  }
  // The loop accepts either record at every length, so this check is what makes sure that the
  // complete file, written by its last round, is read in full.
  EXPECT_EQ(load_settings(dir.path()), s);
}

TEST(SettingsFolders, FallbackThenFirstRecordedFolderWins) {
  TempDir dir;
  ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
  // No folder has been recorded yet, so the environment decides. After init_app_dirs this fallback
  // can no longer be seen.
  EXPECT_EQ(app_support_dir(), dir.path() / "config" / "Quorvel");
  EXPECT_EQ(host_app_data_dir(), dir.path() / "data" / kBundleIdentifier);
  // A relative XDG folder is ignored, as the XDG rules say.
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", dir.path().c_str(), 1);
  EXPECT_EQ(app_support_dir(), dir.path() / ".config" / "Quorvel");

  init_app_dirs(dir.path() / "first", dir.path() / "cache");
  // The second call does not move the folder: the first one stays in force, also against the XDG
  // and HOME values set above.
  init_app_dirs(dir.path() / "second", dir.path() / "cache2");
  EXPECT_EQ(app_support_dir(), dir.path() / "first");
  // Saving and loading without a folder argument go through the recorded folder, as the file found
  // there shows.
  ASSERT_TRUE(save_settings(custom_record()).has_value());
  EXPECT_EQ(load_settings(), custom_record());
  EXPECT_TRUE(fs::exists(dir.path() / "first" / "settings.json"));
}

}  // namespace
