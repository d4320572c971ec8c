// The shell's host-neutral actions and the shortcut parser.
#include "command_fixture.hpp"

#include <quorvel/app/accelerator.hpp>
#include <quorvel/app/inactivity_timer.hpp>
#include <quorvel/app/shell_actions.hpp>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorvel::app::testing {
namespace {

TEST(InactivityTimer, TicksAtOnceThenEveryPeriodAndStopsWhenDestroyed) {
  // Atomic because the callback adds to it while this thread is polling it.
  std::atomic<int> ticks{0};
  {
    InactivityTimer timer(std::chrono::seconds(1), [&] { ++ticks; });
    // One deadline bounds both polling loops, so a timer that doesn't fire fails an expectation
    // instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ticks.load() < 1 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(ticks.load(), 1);  // the first tick comes at once
    while (ticks.load() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(ticks.load(), 2);
  }
  // Read after the closing brace above has destroyed the timer. A callback still running past the
  // destructor could raise the count later and fail the comparison.
  const int after = ticks.load();
  // Longer than the one-second period, so a timer that was still alive would tick at least once
  // during this wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(ticks.load(), after);
}

using ShellActionsTest = CommandTest;

// Finds no candidates through either call, which lets the tests load and unload an engine without
// a model and without changing what a scrub detects.
class CountingEngine final : public core::pass2::NeuralPiiEngine {
 public:
  core::pass2::NeuralCandidates detect(std::string_view, const core::CalendarDate&) const override { return {}; }
  core::pass2::NeuralCandidates detect_with_pack(std::string_view, const core::CalendarDate&,
                                                 const packs::MergedPackConfig*) const override {
    return std::vector<core::RawCandidate>{};
  }
};

// A failed ASSERT returns from this helper only, and the calling test goes on. The path is
// arbitrary because the loaders in these tests ignore it.
void load_engine(AppState& state) {
  ASSERT_TRUE(state.engine->ensure_loaded("unused"));
  ASSERT_TRUE(state.engine->is_loaded());
}

TEST_F(ShellActionsTest, WipingAnEmptySessionSendsNoEventButStillClearsTheDocumentAndKeepsTheEngine) {
  engine_ = std::make_shared<EngineState>(
      [](const std::filesystem::path&) -> EngineState::Loader::result_type { return std::make_unique<CountingEngine>(); });
  load_engine(state());
  // The lock guard lives only for this if statement, so the lock is free again before the tray
  // item clears the same field.
  if (auto bytes = state().source_document_bytes.lock()) **bytes = WipedBuffer::from(std::string_view("%PDF"));
  write_file(data_.path() / "a.txt", "x");
  ASSERT_TRUE(approve_input_path(state(), data_.path() / "a.txt"));
  EXPECT_TRUE(handle_tray_item(state(), host_, kTrayClear));
  // The vault held nothing, so there is no session to report as cleared. The checks below show
  // that the document and the approvals are wiped all the same, while the engine stays loaded.
  EXPECT_TRUE(host_.event_names().empty());
  EXPECT_FALSE(**state().source_document_bytes.lock());
  EXPECT_TRUE((*state().approved_input_paths.lock())->empty());
  EXPECT_TRUE(state().engine->is_loaded());
}

TEST_F(ShellActionsTest, QuitWipesAnOpenSessionOnceUnloadsAndAsksToExit) {
  engine_ = std::make_shared<EngineState>(
      [](const std::filesystem::path&) -> EngineState::Loader::result_type { return std::make_unique<CountingEngine>(); });
  scrub("Mail an@example.org");
  load_engine(state());
  // Drops anything the scrub emitted, so the list compared below holds only what the quit and the
  // second wipe send.
  host_.clear_events();
  EXPECT_TRUE(handle_tray_item(state(), host_, kTrayQuit));
  // The vault is already empty at this point, so this second wipe must not add another event to
  // the single one expected below.
  clear_vault_and_notify(state(), host_, true);  // the exit request that follows finds nothing
  EXPECT_EQ(host_.event_names(), (std::vector<std::string>{"vault-cleared"}));
  EXPECT_FALSE(state().engine->is_loaded());
  EXPECT_EQ(host_.exit_code(), 0);
}

TEST_F(ShellActionsTest, TrayItemsAndTheHotkey) {
  EXPECT_TRUE(handle_tray_item(state(), host_, kTrayOpen));
  EXPECT_TRUE(handle_tray_item(state(), host_, kTrayScrub));
  handle_hotkey(host_);
  EXPECT_FALSE(handle_tray_item(state(), host_, "bogus"));
  // Four calls give three windows and two events: the unknown item is refused without showing a
  // window, and opening the window is not by itself reported as a hotkey.
  EXPECT_EQ(host_.windows_shown(), 3);
  EXPECT_EQ(host_.event_names(), (std::vector<std::string>{"hotkey-triggered", "hotkey-triggered"}));
}

TEST_F(ShellActionsTest, ResetsUseTheSettingsPresetRule) {
  settings_.visible_packs = {"medical"};
  settings_.sanitize();
  // Each of the four fields differs from the value expected after the wipe, so a reset that
  // skipped one of them would show up in the comparison.
  if (auto d = state().active_domain.lock()) **d = ActiveDomainState{"legal", std::nullopt, true, "legal"};
  clear_vault_and_notify(state(), host_, false);
  EXPECT_EQ(**state().active_domain.lock(), (ActiveDomainState{"medical", "be-gp", false, std::nullopt}));
  // With the settings lock poisoned, the visible packs can't be read. The reset must then fall
  // back to the general preset rather than keep the medical one or fail.
  state().settings->poison();
  reset_active_domain(state());
  EXPECT_EQ(**state().active_domain.lock(), (ActiveDomainState{"general", std::nullopt, false, std::nullopt}));
}

TEST_F(ShellActionsTest, AnEmptyVaultIsNeverDue) {
  // Zero minutes makes an open session due at once, so the false result below can only come from
  // the vault being empty, not from time still left.
  settings_.auto_clear_minutes = 0;
  EXPECT_FALSE(session_is_due(state()));
  scrub("Mail an@example.org");
  EXPECT_TRUE(session_is_due(state())) << "zero minutes: due at once";
}

TEST_F(ShellActionsTest, TheAutoClearTimerWipesADueSessionAtItsFirstTick) {
  settings_.auto_clear_minutes = 0;
  scrub("Mail an@example.org");
  host_.clear_events();
  {
    // The first tick comes at once, so the session and the cleared event list must be in place
    // before this call. The timer is held in a variable to keep it alive while polling, and the
    // block ends it before the events are compared.
    auto timer = start_session_auto_clear(state(), host_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (host_.event_names().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(host_.event_names(), (std::vector<std::string>{"vault-cleared"}));
  EXPECT_FALSE(session_is_due(state()));
}

TEST_F(ShellActionsTest, DroppedFilesAreApprovedAndMissingOnesIgnored) {
  write_file(data_.path() / "a.txt", "x");
  write_file(data_.path() / "b.txt", "y");
  // The missing file sits between two existing ones, so a count of two also proves that the loop
  // carries on after a path it can't approve.
  const std::filesystem::path dropped[] = {data_.path() / "a.txt", data_.path() / "gone.txt", data_.path() / "b.txt"};
  approve_dropped_paths(state(), dropped);
  EXPECT_EQ((*state().approved_input_paths.lock())->size(), 2u);
}

TEST_F(ShellActionsTest, SetupAdoptsTheHostFoldersAndRegistersTheShortcut) {
  TempDir host_data;
  AppSettings stored;
  stored.language = "de";
  stored.hotkey = "CmdOrCtrl+Shift+L";
  ASSERT_TRUE(settings::save_settings(stored, host_data.path()));
  host_.set_folders(host_data.path(), host_data.path() / "cache");
  state().data_dir.clear();
  state().data_dir = host_data.path();
  // The language "de" exists only in the settings file saved above, so finding it in the state
  // afterwards shows that this call loaded that file.
  adopt_host_folders(state(), host_);
  EXPECT_EQ((*state().settings->lock())->language, "de");
  // Must follow the adoption of the folders, because the shortcut comes from the settings loaded
  // there: the stored "CmdOrCtrl+Shift+L" is registered and reads back as "Ctrl+Shift+L".
  register_startup_shortcut(state(), host_);
  ASSERT_EQ(host_.registered_shortcuts().size(), 1u);
  EXPECT_EQ(accelerator_label(host_.registered_shortcuts()[0]), "Ctrl+Shift+L");
}

TEST(Accelerator, Parsing) {
  struct Case {
    const char* text;
    // Holds the normalized label when ok is true and the full error text when it is false.
    const char* label_or_error;
    bool ok;
  };
  // A final plus after the separator is the Plus key, so "Ctrl++" parses, but "Ctrl++K" has an
  // empty part between two separators and fails. Letter case and blanks around the parts don't
  // matter, and modifiers must come before the one key.
  const Case cases[] = {
      {"CommandOrControl+Shift+K", "Ctrl+Shift+K", true},
      {"cmdorctrl+shift+k", "Ctrl+Shift+K", true},
      {"Alt+F12", "Alt+F12", true},
      {"Super+Space", "Super+Space", true},
      {"Ctrl + Shift + 7", "Ctrl+Shift+7", true},
      {"Ctrl+PageUp", "Ctrl+PageUp", true},
      {"Ctrl+,", "Ctrl+Comma", true},
      {"Ctrl++", "Ctrl+Plus", true},
      {"Ctrl+Kay", "unknown key `Kay`", false},
      {"Ctrl+Shift", "no key given", false},
      {"", "no key given", false},
      {"K+L", "more than one key in shortcut", false},
      {"K+Shift", "modifier `Shift` after the key", false},
      {"Ctrl++K", "empty part in shortcut", false},
      {"F25", "unknown key `F25`", false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_accelerator(c.text);
    // Has to be an ASSERT: the next line reads either the value or the error according to c.ok,
    // which is valid only if the parse result agrees with it.
    ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
    EXPECT_EQ(c.ok ? accelerator_label(*parsed) : parsed.error(), c.label_or_error) << c.text;
  }
}

}  // namespace
}  // namespace quorvel::app::testing
