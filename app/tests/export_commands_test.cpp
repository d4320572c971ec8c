// The export commands and their helpers: names, the overwrite guard, the
// save dialog, the redaction terms and the writes.
#include "command_fixture.hpp"

#include "commands/export_paths.hpp"
#include "commands/pipeline.hpp"

#include <quorvel/core/scrub.hpp>

#include <cstdio>
#include <unistd.h>

namespace quorvel::app::testing {
namespace {

namespace fs = std::filesystem;
using ExportCommandsTest = CommandTest;

// Builds the date from the same local_today the commands offer, zero-padded as YYYY-MM-DD, so the
// expected names follow the local day rather than UTC. The ten characters and their terminator fit
// in the buffer.
std::string today_text() {
  const core::CalendarDate d = commands::local_today();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year), unsigned{d.month}, unsigned{d.day});
  return buf;
}

TEST(DefaultExportFilename, FromTheSourceStemOrTheDate) {
  struct Case {
    std::optional<fs::path> source;
    const char* suffix;
    const char* extension;
    std::string expected;
  };
  // Only the last extension is cut, so "scan.final.pdf" keeps "scan.final". A stem of blanks, a
  // stem that is not valid UTF-8 and a missing source all fall back to the dated name, where the
  // suffix is written with one capital whatever its case: "RESTORED" gives "Restored".
  const Case cases[] = {
      {fs::path("/docs/Intake form.pdf"), "redacted", "pdf", "Intake form_redacted.pdf"},
      {fs::path("/docs/Intake form.pdf"), "restored", "docx", "Intake form_restored.docx"},
      {fs::path("/docs/scan.final.pdf"), "redacted", "txt", "scan.final_redacted.txt"},
      {fs::path("/docs/   .pdf"), "redacted", "pdf", "Quorvel_Redacted_" + today_text() + ".pdf"},
      {fs::path("/docs/\xFF\xFE.pdf"), "redacted", "pdf", "Quorvel_Redacted_" + today_text() + ".pdf"},
      {std::nullopt, "redacted", "txt", "Quorvel_Redacted_" + today_text() + ".txt"},
      {std::nullopt, "RESTORED", "pdf", "Quorvel_Restored_" + today_text() + ".pdf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commands::default_export_filename(c.source, c.suffix, c.extension), c.expected) << c.expected;
  }
}

TEST(OverwriteGuard, RefusesTheSourceInAnySpelling) {
  TempDir dir;
  const fs::path source = dir.path() / "docs" / "scan.pdf";
  write_file(source, "%PDF");
  // These two links give the source names that share no text with its real path beyond the temp
  // folder or the file name, so comparing strings would miss them.
  fs::create_directory_symlink(dir.path() / "docs", dir.path() / "alias");
  fs::create_symlink(source, dir.path() / "link.pdf");
  const std::string refusal =
      "Refusing to overwrite the original source file. Please choose a different filename or location.";
  struct Case {
    fs::path destination;
    std::optional<std::string> error;
  };
  // The destination itself may be absent, as "scan_redacted.pdf" is, but its folder must exist:
  // "nowhere" cannot be resolved, and that is an error rather than a pass.
  const Case cases[] = {
      {source, refusal},
      {dir.path() / "link.pdf", refusal},
      {dir.path() / "alias" / "scan.pdf", refusal},
      {dir.path() / "docs" / ".." / "docs" / "scan.pdf", refusal},
      {dir.path() / "docs" / "scan_redacted.pdf", std::nullopt},
      {dir.path() / "nowhere" / "x.pdf", std::string("Failed to resolve destination folder: No such file or directory")},
  };
  for (const Case& c : cases) {
    auto r = commands::ensure_not_overwriting_source(source, c.destination);
    // Folds the result into an optional error, so that accepted and refused destinations go
    // through one comparison.
    EXPECT_EQ(r ? std::nullopt : std::optional<std::string>(r.error()), c.error) << c.destination;
  }
  // With no source on record there is nothing to protect, and the same path that was refused above
  // is accepted.
  EXPECT_TRUE(commands::ensure_not_overwriting_source(std::nullopt, source));
}

TEST(RedactionTerms, ActiveSpansOfTwoOrMoreCharactersLongestFirst) {
  quorvel::vault::SessionVault vault;
  core::ScrubResult result;
  result.original_text = "JD met Ann en X, Ann Peeters, Ann";
  auto span = [](std::uint64_t s, std::uint64_t e, bool active = true) {
    core::DetectedSpan d;
    d.start_byte = s;
    d.end_byte = e;
    d.active = active;
    d.kind = core::EntityKind::PersonName;
    return d;
  };
  // Byte ranges with an exclusive end. 0-2 is "JD", 7-10 and 30-33 are both "Ann" and give one
  // term, and 17-28 is "Ann Peeters". 14-15 is the single character "X" and 29-33 is inactive, so
  // neither appears. The result is ordered by length: 11, 3, 2.
  result.spans = {span(0, 2), span(7, 10), span(14, 15), span(17, 28), span(29, 33, false), span(30, 33)};
  vault.ingest_ai_safe(std::move(result), false, std::nullopt, nullptr);
  EXPECT_EQ(commands::redaction_terms(vault), (std::vector<std::string>{"Ann Peeters", "Ann", "JD"}));
}

class ExportsWithSession : public CommandTest {
 protected:
  // Every test of this fixture starts with a scrubbed session; the clean text is kept to compare
  // with what the exports write.
  void SetUp() override { clean_ = scrub("Mail jan.peeters@example.be, IBAN BE71 0961 2345 6769.")["cleanText"]; }
  // Queues the answer for the next save dialog, so it has to be called before the export command.
  // The folder is created because the overwrite guard must resolve it; the file is left for the
  // command to create.
  fs::path save_to(const std::string& name) {
    fs::path path = data_.path() / "out" / name;
    fs::create_directories(path.parent_path());
    host_.answer_dialog(DialogKind::SaveFile, DialogChoice(path));
    return path;
  }
  std::string clean_;
};

TEST_F(ExportsWithSession, CleanTextFile) {
  const fs::path out = save_to("clean.txt");
  // The command answers with the number of bytes written.
  EXPECT_EQ(ok("export_clean_text_file"), clean_.size());
  EXPECT_EQ(read_file(out), clean_);
  const DialogRequest shown = host_.dialogs().back();
  // A text scrub has no source file, hence the dated name.
  EXPECT_EQ(shown.default_name, "Quorvel_Redacted_" + today_text() + ".txt");
  EXPECT_EQ(shown.filters, (std::vector<FileFilter>{{"Plain Text", {"txt"}}}));
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ExportsWithSession, ACancelledDialogWritesNothing) {
  // No answer is queued, which the fake host treats as a cancelled dialog. The commands then
  // return null, not an error, and the output folder does not exist because save_to was never
  // called.
  for (const char* command : {"export_clean_text_file", "export_clean_docx", "export_clean_pdf", "export_redacted_pdf"}) {
    EXPECT_TRUE(ok(command).is_null()) << command;
  }
  EXPECT_TRUE(ok("export_restored_document", R"({"text":"Hello","format":"md"})").is_null());
  EXPECT_FALSE(fs::exists(data_.path() / "out"));
}

TEST_F(ExportsWithSession, TheSourceFileIsNeverOverwritten) {
  const fs::path source = data_.path() / "Intake form.pdf";
  write_file(source, "%PDF-original");
  // The slot is filled by hand, since the session came from text. The first star reaches through
  // the lock result to the guard, the second through the guard to the optional path.
  if (auto path = state().source_path.lock()) **path = source;
  host_.answer_dialog(DialogKind::SaveFile, DialogChoice(source));
  EXPECT_EQ(error("export_clean_text_file"),
            "Refusing to overwrite the original source file. Please choose a different filename or location.");
  EXPECT_EQ(read_file(source), "%PDF-original");
  // The dialog had already offered a different name, built from the source stem; the refusal is
  // for a user who picks the original anyway.
  EXPECT_EQ(host_.dialogs().back().default_name, "Intake form_redacted.txt");
}

TEST_F(ExportsWithSession, RestoredDocument) {
  // The CRLF, the three-byte dash and the final newline would each reveal a conversion of line
  // ends or encoding. The size compared below counts bytes, not characters.
  const std::string text = "Dear Jan,\r\nthanks \xE2\x80\x94 see you.\n";
  const fs::path out = save_to("answer.md");
  EXPECT_EQ(ok("export_restored_document", dump_json(Json{{"text", text}, {"format", "md"}})), text.size());
  EXPECT_EQ(read_file(out), text) << "byte for byte";
  EXPECT_EQ(host_.dialogs().back().filters, (std::vector<FileFilter>{{"Markdown", {"md"}}}));
  // Format names are matched with their case, so "MD" is not "md". Text made only of whitespace
  // counts as no text.
  EXPECT_EQ(error("export_restored_document", R"({"text":"x","format":"MD"})"), "Unsupported export format: MD");
  EXPECT_EQ(error("export_restored_document", R"({"text":" \n ","format":"md"})"), "No restored text to save");
}

TEST_F(ExportsWithSession, NonLocalUrlsAreRefused) {
  // A file URL with a server name in its host part does not name a local path.
  host_.answer_dialog(DialogKind::SaveFile, DialogChoice(FileUrl{"file://server/share/x.txt"}));
  EXPECT_EQ(error("export_clean_text_file"), "Invalid save path: URL is not a valid path");
  const fs::path out = data_.path() / "via url.txt";
  // The path in a URL is percent-decoded: "via%20url.txt" must end up on disk as "via url.txt",
  // the name read back below.
  host_.answer_dialog(DialogKind::SaveFile, DialogChoice(FileUrl{"file://" + (data_.path() / "via%20url.txt").string()}));
  EXPECT_EQ(ok("export_clean_text_file"), clean_.size());
  EXPECT_EQ(read_file(out), clean_);
}

TEST_F(ExportsWithSession, AFailedWriteLeavesNoFile) {
  const fs::path folder = data_.path() / "readonly";
  fs::create_directories(folder);
  // Without the write bit no file, temporary or final, can be created in the folder, though it can
  // still be resolved and listed.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  host_.answer_dialog(DialogKind::SaveFile, DialogChoice(folder / "x.txt"));
  // The result is only stored here. The permissions are put back before any check can end the
  // test, so that the temp folder can be removed again.
  CommandResult r = call("export_clean_text_file");
  fs::permissions(folder, fs::perms::owner_all);
  // Permission bits do not stop root, so the write would succeed and the checks below would not
  // apply.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.body.rfind("Failed to write text file: ", 0), 0u);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(CommandTest, ExportsNeedACleanText) {
  for (const char* command : {"export_clean_text_file", "export_clean_docx", "export_clean_pdf", "export_redacted_pdf"}) {
    // No scrub has run in this fixture, so each command fails before it opens a dialog, which the
    // empty dialog list confirms.
    EXPECT_EQ(error(command), "No anonymized text to export") << command;
  }
  EXPECT_TRUE(host_.dialogs().empty());
  // A poisoned vault gives its own error instead of passing for an empty one.
  state().vault->poison();
  EXPECT_EQ(error("export_redacted_pdf"), "vault lock poisoned");
}

}  // namespace
}  // namespace quorvel::app::testing

namespace quorvel::app::testing {
namespace {

// The audit detects again with the rules the session was scrubbed with;
// without them the export is refused rather than checked less.
TEST_F(ExportsWithSession, ARedactedExportNeedsTheRulesOfItsScrub) {
  {
    // The block ends the guard's life before the export is called, so the slot is not still locked
    // by this thread while the command runs.
    auto held = state().session_scrub_options.lock();
    ASSERT_TRUE(held.has_value());
    ASSERT_TRUE((**held).has_value());
    // The scrub stored its rule pack with the options. Emptying the slot afterwards leaves a
    // session with clean text but no rules to audit it with.
    EXPECT_TRUE((**held)->pack.has_value());
    (**held).reset();
  }
  const fs::path out = save_to("redacted.pdf");
  EXPECT_EQ(error("export_redacted_pdf"),
            "The session's detection settings are unavailable. Scrub the document again to export it.");
  // The dialog was answered with a valid path, yet neither the output nor a partial file may be
  // there after the refusal.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(fs::is_empty(out.parent_path()));
}

TEST_F(ExportsWithSession, CleanDocxAndPdf) {
  const fs::path docx = save_to("clean.docx");
  const std::uint64_t docx_size = ok("export_clean_docx");
  EXPECT_EQ(fs::file_size(docx), docx_size);
  // A docx is a zip archive, and those begin with "PK".
  EXPECT_EQ(read_file(docx).substr(0, 2), "PK");
  EXPECT_EQ(host_.dialogs().back().filters, (std::vector<FileFilter>{{"Word Document", {"docx"}}}));

  const fs::path pdf = save_to("clean.pdf");
  const std::uint64_t pdf_size = ok("export_clean_pdf");
  EXPECT_EQ(fs::file_size(pdf), pdf_size);
  EXPECT_EQ(read_file(pdf).substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace quorvel::app::testing

#include <condition_variable>

namespace quorvel::app::testing {
namespace {

// A host whose save dialog stays open until the test closes it.
class HeldDialogHost final : public Host {
 public:
  // Keeps a reference, so the inner host must outlive this one.
  explicit HeldDialogHost(FakeHost& inner) : inner_(inner) {}
  // Returns once show_dialog has been entered, even if that happened before the call, because the
  // flag is checked under the mutex. It is never reset, so the wait is meaningful for one dialog
  // per host.
  void wait_until_open() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }
  void close_with(std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(path);
    // Both sides wait on the same condition variable with different conditions, hence notify_all;
    // each rechecks its own.
    changed_.notify_all();
  }
  // Called on the thread that runs the export. It announces itself, then sleeps until close_with
  // has stored a path; the wait releases the mutex, without which close_with could never get in.
  // The answer stays stored, so a second dialog would return at once with the same path.
  std::optional<DialogChoice> show_dialog(const DialogRequest&) override {
    std::unique_lock lock(mutex_);
    open_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return answer_.has_value(); });
    return DialogChoice(*answer_);
  }
  // Everything except the dialog is passed on to the fake host.
  std::expected<WipedBuffer, std::string> read_clipboard_text() override { return inner_.read_clipboard_text(); }
  std::expected<void, std::string> write_clipboard_text(std::string_view t) override { return inner_.write_clipboard_text(t); }
  void emit(std::string_view e, std::string_view p) override { inner_.emit(e, p); }
  std::expected<void, std::string> open_link(std::string_view u) override { return inner_.open_link(u); }
  std::optional<std::filesystem::path> app_data_dir() override { return inner_.app_data_dir(); }
  std::optional<std::filesystem::path> app_cache_dir() override { return inner_.app_cache_dir(); }
  void unregister_all_shortcuts() override { inner_.unregister_all_shortcuts(); }
  std::expected<void, std::string> register_shortcut(const Accelerator& a) override { return inner_.register_shortcut(a); }
  void show_main_window() override { inner_.show_main_window(); }
  void request_exit(int code) override { inner_.request_exit(code); }

 private:
  FakeHost& inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::optional<std::filesystem::path> answer_;
};

// The terms of one session must never be burned into another document's
// pages: a scrub that ran while the save dialog was open refuses the export.
TEST_F(CommandTest, ARedactedExportRefusesADocumentThatChangedBehindItsDialog) {
  // Declared before the runtime, so it is destroyed after it and the runtime's reference stays
  // valid.
  HeldDialogHost held(host_);
  CommandRuntime runtime(state(), held);
  // Turns the callback interface into a blocking call. The callback may refer to the local promise
  // because get() does not return before it has been fulfilled.
  auto call_on = [&](std::string_view name, std::string_view args) {
    std::promise<CommandResult> answer;
    auto done = answer.get_future();
    runtime.handle(name, args, [&answer](CommandResult r) { answer.set_value(std::move(r)); });
    return done.get();
  };
  ASSERT_TRUE(call_on("scrub_text", R"({"req":{"text":"Mail an@example.org"}})").ok);
  std::promise<CommandResult> export_answer;
  auto export_done = export_answer.get_future();
  // Started without waiting for its answer, since the dialog would keep that answer back until
  // close_with.
  runtime.handle("export_redacted_pdf", "{}", [&](CommandResult r) { export_answer.set_value(std::move(r)); });
  // Without this wait the second scrub could finish before the export had looked at the session,
  // and there would be no change for it to notice.
  held.wait_until_open();
  // Must complete while the export sits in its dialog; if the export held the session lock or the
  // only worker during that time, this call would hang.
  ASSERT_TRUE(call_on("scrub_text", R"({"req":{"text":"Mail other@example.org"}})").ok);
  held.close_with(data_.path() / "out.pdf");
  const CommandResult r = export_done.get();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.body, "The session changed while the save dialog was open. Export again to save the current document.");
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "out.pdf"));
}

}  // namespace
}  // namespace quorvel::app::testing
