// Input-path approval, the file-picking and model commands, and the file
// scrubs' checks before they read anything.
#include "command_fixture.hpp"

#include <cstdlib>

#include <quorvel/app/model_manager.hpp>

#include <sys/stat.h>

namespace quorvel::app::testing {
namespace {

namespace fs = std::filesystem;
using FileCommandsTest = CommandTest;

// An engine without any model behind it, for tests that only care whether a load succeeded.
class NullEngine final : public core::pass2::NeuralPiiEngine {
 public:
  core::pass2::NeuralCandidates detect(std::string_view, const core::CalendarDate&) const override { return {}; }
  core::pass2::NeuralCandidates detect_with_pack(std::string_view, const core::CalendarDate&,
                                                 const packs::MergedPackConfig*) const override {
    return std::vector<core::RawCandidate>{};
  }
};

TEST_F(FileCommandsTest, ApprovalComparesCanonicalPaths) {
  const fs::path file = data_.path() / "docs" / "letter.txt";
  write_file(file, "Mail an@example.org");
  ASSERT_TRUE(approve_input_path(state(), file));
  // The detour through ".." resolves to the file already approved, so the set still has one entry.
  ASSERT_TRUE(approve_input_path(state(), data_.path() / "docs" / ".." / "docs" / "letter.txt"));
  EXPECT_EQ((*state().approved_input_paths.lock())->size(), 1u);
  // What comes back is the canonical path, not the spelling that was asked for.
  EXPECT_EQ(verify_approved_input_path(state(), data_.path() / "docs/./letter.txt"), fs::canonical(file));

  // An approved path whose file became a link elsewhere is refused.
  const fs::path other = data_.path() / "other.txt";
  write_file(other, "x");
  fs::remove(file);
  // The name is still the approved one, but it now resolves to other.txt, which nobody approved.
  // The check resolves again at each use, and so it sees the swap.
  fs::create_symlink(other, file);
  EXPECT_EQ(verify_approved_input_path(state(), file).error(),
            "Access denied: file path was not approved via open dialog or drag-and-drop.");
  // A file that does not exist fails while its path is resolved, before approval is considered,
  // and so has a different message.
  EXPECT_EQ(verify_approved_input_path(state(), data_.path() / "missing.txt").error().rfind(
                "Failed to resolve input file path: ", 0),
            0u);
  state().approved_input_paths.poison();
  EXPECT_EQ(approve_input_path(state(), other).error(), "approved_input_paths lock poisoned");
}

TEST_F(FileCommandsTest, AFileScrubOfAnUnapprovedPathFailsBeforeAnyProgress) {
  const fs::path file = data_.path() / "letter.txt";
  write_file(file, "Mail an@example.org");
  // scrub_file takes the path at the top level, while scrub_pdf expects it inside "req".
  const std::string args = dump_json(Json{{"path", file.string()}});
  EXPECT_EQ(error("scrub_file", args), "Access denied: file path was not approved via open dialog or drag-and-drop.");
  EXPECT_EQ(error("scrub_pdf", dump_json(Json{{"req", {{"path", file.string()}}}})),
            "Access denied: file path was not approved via open dialog or drag-and-drop.");
  // Approval is checked before the first progress event, so a refused file leaves no trace in the
  // event list.
  EXPECT_TRUE(host_.events().empty());
}

TEST_F(FileCommandsTest, PickInputFile) {
  const fs::path file = data_.path() / "in" / "scan.pdf";
  write_file(file, "%PDF-1.4");
  EXPECT_TRUE(ok("pick_input_file").is_null()) << "no answer: cancelled";
  // The answer contains a detour, and the command returns the canonical path. This is the second
  // dialog, after the cancelled one, hence the index 1 below.
  host_.answer_dialog(DialogKind::OpenFile, DialogChoice(data_.path() / "in" / ".." / "in" / "scan.pdf"));
  EXPECT_EQ(ok("pick_input_file"), fs::canonical(file).string());
  ASSERT_EQ(host_.dialogs().size(), 2u);
  const DialogRequest shown = host_.dialogs()[1];
  EXPECT_EQ(shown.kind, DialogKind::OpenFile);
  ASSERT_EQ(shown.filters.size(), 1u);
  EXPECT_EQ(shown.filters[0].name, "Documents & Images");
  EXPECT_EQ(shown.filters[0].extensions,
            (std::vector<std::string>{"pdf", "docx", "png", "jpg", "jpeg", "tif", "tiff", "md", "txt"}));
  // Picking a file approves it as a side effect, with no separate call.
  EXPECT_TRUE(verify_approved_input_path(state(), file));

  // The host part of the URL decides: another machine is refused, while "localhost" below is taken
  // as this one.
  host_.answer_dialog(DialogKind::OpenFile, DialogChoice(FileUrl{"file://remote.example/x.pdf"}));
  EXPECT_EQ(error("pick_input_file"), "Invalid selected file path: URL is not a valid path");
  host_.answer_dialog(DialogKind::OpenFile, DialogChoice(FileUrl{"file://localhost" + file.string()}));
  EXPECT_EQ(ok("pick_input_file"), fs::canonical(file).string());
  // A picked path that does not exist cannot be made canonical, so it is neither approved nor
  // returned.
  host_.answer_dialog(DialogKind::OpenFile, DialogChoice(data_.path() / "gone.pdf"));
  EXPECT_EQ(error("pick_input_file").rfind("Failed to resolve input file path: ", 0), 0u);

  ok("clear_memory");
  EXPECT_FALSE(verify_approved_input_path(state(), file)) << "a clear forgets every approval";
}

TEST_F(FileCommandsTest, ImportAModelFolderAndLoadIt) {
  // Records each folder the loader is given, in order, which shows on what the import tried the
  // engine.
  std::vector<fs::path> loaded_from;
  engine_ = std::make_shared<EngineState>([&](const fs::path& dir) -> EngineState::Loader::result_type {
    loaded_from.push_back(dir);
    return std::make_unique<NullEngine>();
  });
  EXPECT_TRUE(ok("pick_and_import_model_folder").is_null());

  TempDir picked;
  const fs::path folder = picked.path() / "my-model";
  // The import asks for exactly these file names; their content does not matter here, because the
  // loader above never opens them.
  for (const char* name : {"tokenizer.json", "config.json", "model.onnx"}) write_file(folder / name, "x");
  host_.answer_dialog(DialogKind::PickFolder, DialogChoice(folder));
  // The copy goes under "models" in the data folder and keeps the name of the picked folder.
  const fs::path copy = data_.path() / "models" / "my-model";
  EXPECT_EQ(ok("pick_and_import_model_folder"), copy.string());
  EXPECT_TRUE(fs::exists(copy / "model.onnx"));
  // Tried on the picked folder first, then loaded from the copy.
  EXPECT_EQ(loaded_from, (std::vector<fs::path>{folder, copy}));
  EXPECT_EQ(ok("get_app_status")["modelId"], "custom-local-model");

  // A file picked in place of a folder is turned down, even one that lies inside a good model
  // folder.
  host_.answer_dialog(DialogKind::PickFolder, DialogChoice(folder / "config.json"));
  EXPECT_EQ(error("pick_and_import_model_folder"), "Selected path is not a directory");
}

// A folder the engine cannot load is refused with nothing copied; so is one
// whose model file has a name the engine does not look for.
TEST_F(FileCommandsTest, ImportRefusesAFolderTheEngineCannotLoad) {
  // This loader always fails, so the import stops at its trial load, and the loader's message ends
  // up inside the command's error.
  engine_ = std::make_shared<EngineState>([&](const fs::path&) -> EngineState::Loader::result_type {
    return std::unexpected(core::Pass2Error::onnx_runtime("not a model"));
  });
  TempDir picked;
  const fs::path folder = picked.path() / "broken";
  for (const char* name : {"tokenizer.json", "config.json", "model.onnx"}) write_file(folder / name, "x");
  host_.answer_dialog(DialogKind::PickFolder, DialogChoice(folder));
  EXPECT_EQ(error("pick_and_import_model_folder"),
            "The engine cannot load this model folder (ONNX Runtime error: not a model); nothing was imported.");
  EXPECT_FALSE(fs::exists(data_.path() / "models" / "broken"));

  // Here "weights.onnx" takes the place of "model.onnx". The loader would fail as well, but the
  // message shows that the check of file names answers first.
  const fs::path odd = picked.path() / "odd";
  for (const char* name : {"tokenizer.json", "config.json", "weights.onnx"}) write_file(odd / name, "x");
  host_.answer_dialog(DialogKind::PickFolder, DialogChoice(odd));
  EXPECT_TRUE(error("pick_and_import_model_folder").starts_with("Folder must contain tokenizer.json"));
  EXPECT_FALSE(fs::exists(data_.path() / "models" / "odd"));
  // Neither attempt may leave the status claiming that a model is ready.
  EXPECT_EQ(ok("get_app_status")["modelReady"], false);
}

TEST_F(FileCommandsTest, AFailedDownloadLeavesTheEngineAndSettingsAlone) {
  engine_ = std::make_shared<EngineState>(
      [](const fs::path&) -> EngineState::Loader::result_type { return std::make_unique<NullEngine>(); });
  settings_.model_id = "something-else";
  // Puts an engine in place first, as there would otherwise be nothing for the failed download to
  // drop. The loader ignores the folder, so "x" will do.
  ASSERT_TRUE(state().engine->ensure_loaded("x"));
  // The hub's host replaced by a loopback port where nothing listens.
  ::setenv("HF_ENDPOINT", "https://127.0.0.1:1", 1);
  ::testing::internal::CaptureStderr();
  const std::string text = error("download_model");
  ::testing::internal::GetCapturedStderr();
  ::unsetenv("HF_ENDPOINT");
  // The connection error has to end in the sentence meant for being offline, whatever detail comes
  // before it.
  EXPECT_TRUE(text.ends_with(model_manager::kOfflineSentence)) << text;
  EXPECT_TRUE(state().engine->is_loaded());
  EXPECT_EQ(ok("get_app_status")["settings"]["modelId"], "something-else");
}

// Dropped files that are not ordinary files: a FIFO would block the pool
// thread for good (and with it the session wipe at exit), a sparse file of
// gigabytes would be read whole. Each scrub answers at once.
TEST_F(FileCommandsTest, FileScrubsOfInputsThatAreNotOrdinaryFilesFailAtOnce) {
  const fs::path fifo_txt = data_.path() / "pipe.txt";
  const fs::path fifo_pdf = data_.path() / "pipe.pdf";
  const fs::path huge = data_.path() / "huge.log";
  const fs::path huge_pdf = data_.path() / "huge.pdf";
  // A FIFO with no writer blocks a plain open for reading, so a scrub that opened it like a file
  // would never return.
  ASSERT_EQ(::mkfifo(fifo_txt.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(fifo_pdf.c_str(), 0600), 0);
  for (const fs::path& p : {huge, huge_pdf}) {
    write_file(p, "");
    // 3 << 30 is 3221225472 bytes, or 3 GiB, well over the 256 MiB limit, and it needs the 64-bit
    // type since it does not fit a 32-bit int. Resizing an empty file leaves a hole, so on file
    // systems with sparse files it takes almost no disk space.
    fs::resize_file(p, std::uint64_t{3} << 30);
  }
  struct Case {
    std::string command;
    fs::path path;
    std::string error;
  };
  // Both commands make the same two checks but word them differently: scrub_pdf puts its own
  // prefix before the reason.
  const Case cases[] = {
      {"scrub_file", fifo_txt, "I/O error: not a regular file"},
      {"scrub_file", huge, "file too large (more than 256 MiB)"},
      {"scrub_pdf", fifo_pdf, "Failed to read PDF: not a regular file"},
      {"scrub_pdf", huge_pdf, "Failed to read PDF: file too large (more than 256 MiB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    // Approval looks only at the path and accepts a FIFO, so the errors expected below come from
    // the read step and not from the approval check.
    ASSERT_TRUE(approve_input_path(state(), c.path));
    const Json args =
        c.command == "scrub_file" ? Json{{"path", c.path.string()}} : Json{{"req", {{"path", c.path.string()}}}};
    EXPECT_EQ(error(c.command, dump_json(args)), c.error);
    // A refused input must not be recorded as the source of the session.
    EXPECT_FALSE(**state().source_path.lock());
  }
}

}  // namespace
}  // namespace quorvel::app::testing

namespace quorvel::app::testing {
namespace {

TEST_F(FileCommandsTest, ScrubAPlainTextFile) {
  const fs::path file = data_.path() / "notes" / "Intake form.txt";
  write_file(file, "Mail jan.peeters@example.be");
  ASSERT_TRUE(approve_input_path(state(), file));
  const Json r = ok("scrub_file", dump_json(Json{{"path", file.string()}, {"languageHint", "nl"}}));
  EXPECT_EQ(r["cleanText"], "Mail [EMAIL_1]");
  EXPECT_TRUE(r["stats"]["pageCount"].is_null());
  // Plain text goes through the same stages as a PDF, including the two named after it.
  EXPECT_EQ(progress_stages(), (std::vector<std::string>{"extracting_pdf", "pdf_extracted", "scrubbing", "done"}));
  const Json extracted = Json::parse(host_.events()[1].payload);
  // Compared as text, so the order of the keys counts, and the page count must be present as null
  // rather than left out.
  EXPECT_EQ(dump_json(extracted), R"({"stage":"pdf_extracted","pageCount":null,"ocrUsed":false})");
  EXPECT_FALSE(**state().source_document_bytes.lock()) << "only PDFs keep their bytes";
  // The slot holds the canonical path, which is what the overwrite guard and the default export
  // name later start from.
  EXPECT_EQ(**state().source_path.lock(), fs::canonical(file));
}

TEST_F(FileCommandsTest, AFailedIngestLeavesTheDocumentSlotsAsTheyWere) {
  const fs::path good = data_.path() / "a.md";
  const fs::path bad = data_.path() / "b.txt";
  write_file(good, "# Note\nMail an@example.org");
  // The bytes FF and FE occur nowhere in valid UTF-8, so decoding fails at the first one.
  write_file(bad, "\xFF\xFE not UTF-8");
  ASSERT_TRUE(approve_input_path(state(), good));
  ASSERT_TRUE(approve_input_path(state(), bad));
  ok("scrub_file", dump_json(Json{{"path", good.string()}}));
  // Drops the stages of the first scrub, so that the list below belongs to the failing one alone.
  host_.clear_events();
  const std::string text = error("scrub_file", dump_json(Json{{"path", bad.string()}}));
  EXPECT_EQ(text.rfind("invalid UTF-8 text: ", 0), 0u) << text;
  // The failure comes after the first stage was announced and before anything was extracted.
  EXPECT_EQ(progress_stages(), (std::vector<std::string>{"extracting_pdf"}));
  // Nothing is stored until the ingest has succeeded, so the slot still names the earlier
  // document, which matches the session in the vault.
  EXPECT_EQ(**state().source_path.lock(), fs::canonical(good));
}

}  // namespace
}  // namespace quorvel::app::testing

namespace quorvel::app::testing {
namespace {

// When the scrub of a new file fails after the file was stored, the vault
// keeps the previous session: the slots must not describe the new file, or
// an export would burn the old session's terms into the new file's pages.
TEST_F(FileCommandsTest, AFileScrubWhosePipelineFailsLeavesNoDocumentBesideTheOldSession) {
  // A loader that throws poisons the engine lock (in a text scrub that then
  // fails); the file scrub's pipeline then fails when it takes the engine,
  // after the file was stored.
  engine_ = std::make_shared<EngineState>(
      [](const fs::path&) -> EngineState::Loader::result_type { throw std::runtime_error("loader blew up"); });
  // Runs while there is no model folder, so the throwing loader is not reached and the scrub
  // leaves a session in the vault.
  scrub("Mail an@example.org");
  // With a complete model folder in place, the next scrub tries to load the engine and so runs
  // into the exception.
  for (const char* name : {"tokenizer.json", "config.json", "model.onnx"}) write_file(data_.path() / "models" / "m" / name, "x");
  // The exception comes back as an ordinary command error, but it passed through the engine lock
  // on its way and poisoned it for the rest of the test.
  EXPECT_EQ(error("scrub_text", R"({"req":{"text":"hello"}})"), "task panicked with message \"loader blew up\"");
  const fs::path file = data_.path() / "b.txt";
  write_file(file, "Mail b@example.org");
  ASSERT_TRUE(approve_input_path(state(), file));
  EXPECT_EQ(error("scrub_file", dump_json(Json{{"path", file.string()}})), "engine lock poisoned");
  // Empty, neither the new file nor an older one: the ingest had succeeded, and the slot was
  // cleared when the pipeline failed.
  EXPECT_FALSE(**state().source_path.lock());
  // The vault still holds the first scrub's entry, so neither of the two failed scrubs replaced
  // the session.
  EXPECT_EQ(ok("get_vault_entries")[0]["original"], "an@example.org");
}

}  // namespace
}  // namespace quorvel::app::testing
