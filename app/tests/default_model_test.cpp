// The default model end to end (label `model`): the app's own download of
// the real model from the hub (HF_ENDPOINT honoured) into a temporary data
// folder, its preparation and digests, the engine loading it, and every
// kind of scrub (text, clipboard, file, PDF) using it on a short letter in French, Dutch, English and
// German: a name in running text, a relative and a signature are hidden.
// Then a copy of the folder is imported, a copy with one byte altered is
// refused, and a new download mends an altered file.
//
// Skipped, saying so, only when the hub cannot be reached at all.
#include "command_fixture.hpp"

#include <quorvel/app/model_manager.hpp>
#include <quorvel/pdf/text_pdf.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace quorvel::app::testing {
namespace {
namespace fs = std::filesystem;
namespace mm = model_manager;

// Lines short enough that the PDF keeps them as they are.
struct Letter {
  const char* language;
  const char* text;
  std::vector<std::string> hidden;  // running-text name, relative, signature
};

const Letter kLetters[] = {
    {"fr",
     "Madame, Monsieur,\n\nJe vous écris au sujet de mon père, Henri Lefebvre, hospitalisé le mois dernier.\n"
     "Son fils Julien Lefebvre accompagnera son père au rendez-vous de contrôle.\n\nCordialement,\n\nSophie Marchand\n",
     {"Henri Lefebvre", "Julien", "Sophie Marchand"}},
    {"nl",
     "Geachte heer, mevrouw,\n\nIk schrijf u over mijn moeder, Johanna Vermeulen, die vorige maand werd opgenomen.\n"
     "Haar zoon Pieter Vermeulen zal haar begeleiden naar de controle.\n\nMet vriendelijke groeten,\n\nLotte Jacobs\n",
     {"Johanna Vermeulen", "Pieter", "Lotte Jacobs"}},
    {"en",
     "Dear Sir or Madam,\n\nI am writing about my father, Robert Hughes, who was admitted last month.\nHis daughter "
     "Emily will accompany him to the follow-up appointment.\n\nYours faithfully,\n\nMargaret Collins\n",
     {"Robert Hughes", "Emily", "Margaret Collins"}},
    {"de",
     "Sehr geehrte Damen und Herren,\n\nich schreibe Ihnen wegen meines Vaters, Klaus Neumann, der letzten Monat "
     "aufgenommen wurde.\nSeine Tochter Anna wird ihn zur Nachuntersuchung begleiten.\n\nMit freundlichen "
     "Grüßen\n\nSabine Hoffmann\n",
     {"Klaus Neumann", "Anna", "Sabine Hoffmann"}},
};

// Every name of the letter is gone from the clean text, and the neural pass
// found at least one of them.
void expect_hidden(const Letter& letter, const Json& response, std::string_view how) {
  SCOPED_TRACE(std::string(letter.language) + " " + std::string(how));
  const std::string clean = response["cleanText"];
  for (const std::string& name : letter.hidden) EXPECT_EQ(clean.find(name), std::string::npos) << name << "\n" << clean;
  bool neural = false;
  for (const Json& span : response["spans"]) neural = neural || span["source"] == "pass2";
  EXPECT_TRUE(neural) << clean;
}

// Whether the hub answers at all: one small file of the table, fetched as
// the download fetches it. Only a failed connection counts as unreachable.
std::optional<std::string> hub_unreachable(const fs::path& scratch) {
  auto client = mm::HttpClient::create();
  if (!client) return client.error();
  mm::ModelArtifact probe = mm::default_model_artifacts()[2];  // hub/tokenizer_config.json
  const char* endpoint = std::getenv("HF_ENDPOINT");
  probe.mirror_urls = mm::artifact_urls(probe, endpoint ? endpoint : "");
  ::testing::internal::CaptureStderr();
  auto got = mm::download_artifact_with_mirrors(*client, probe, scratch / "probe", {});
  ::testing::internal::GetCapturedStderr();
  if (!got && got.error().find("request error") != std::string::npos) return got.error();
  return std::nullopt;
}

void alter_one_byte(const fs::path& file) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(0);
  char c = 0;
  f.get(c);
  f.seekp(0);
  f.put(static_cast<char>(c ^ 0x01));
}

class DefaultModelTest : public CommandTest {};

TEST_F(DefaultModelTest, DownloadedPreparedAndUsedByEveryScrub) {
  TempDir scratch;
  if (auto why = hub_unreachable(scratch.path())) {
    GTEST_SKIP() << "the model hub cannot be reached, so the default model cannot be downloaded: " << *why;
  }

  // The wizard's and the settings dialog's download: the download_model command.
  ASSERT_TRUE(ok("download_model").get<bool>());
  const fs::path folder = mm::installed_model_dir(data_.path());
  std::vector<std::string> stages;
  Json last;
  for (const FakeHost::Event& e : host_.events()) {
    if (e.name != "model-download-progress") continue;
    last = Json::parse(e.payload);
    if (stages.empty() || stages.back() != last["stage"]) stages.push_back(last["stage"]);
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"downloading", "preparing", "ready"}));
  EXPECT_EQ(last["fileName"], "complete");
  EXPECT_EQ(last["downloadedBytes"], mm::download_size(mm::default_model_artifacts()));
  ASSERT_TRUE(mm::verify_nym_int8_checksums(folder).has_value());

  const Json status = ok("get_app_status");
  EXPECT_EQ(status["modelReady"], true);
  EXPECT_EQ(status["modelId"], std::string(mm::kDefaultModelId));
  EXPECT_FALSE(status.contains("modelError"));

  for (const Letter& letter : kLetters) {
    expect_hidden(letter, scrub(letter.text), "text");

    host_.set_clipboard(letter.text);
    expect_hidden(letter, ok("scrub_clipboard"), "clipboard");

    const fs::path file = scratch.path() / (std::string(letter.language) + ".txt");
    write_file(file, letter.text);
    ASSERT_TRUE(approve_input_path(state(), file));
    expect_hidden(letter, ok("scrub_file", dump_json(Json{{"path", file.string()}})), "file");

    // A digital PDF of the letter, read by the PDF scrub.
    auto pdf = pdf::clean_text::generate_text_pdf(letter.text, false);
    ASSERT_TRUE(pdf.has_value()) << pdf.error();
    const fs::path pdf_file = scratch.path() / (std::string(letter.language) + ".pdf");
    write_file(pdf_file, pdf->view());
    ASSERT_TRUE(approve_input_path(state(), pdf_file));
    expect_hidden(letter, ok("scrub_pdf", dump_json(Json{{"req", {{"path", pdf_file.string()}}}})), "PDF");
  }

  // A copy of the folder imports (the weights travel with it) and is loaded.
  const fs::path picked = scratch.path() / "bert-copy";
  ASSERT_TRUE(mm::copy_dir_recursive(folder, picked).has_value());
  host_.answer_dialog(DialogKind::PickFolder, DialogChoice(picked));
  const fs::path copy = data_.path() / "models" / "bert-copy";
  EXPECT_EQ(ok("pick_and_import_model_folder"), copy.string());
  EXPECT_TRUE(mm::verify_nym_int8_checksums(copy).has_value());
  expect_hidden(kLetters[2], scrub(kLetters[2].text), "after the import");

  // One byte altered: refused by its digest, nothing copied.
  const fs::path altered = scratch.path() / "bert-altered";
  fs::rename(picked, altered);
  alter_one_byte(altered / "hub" / "vocab.txt");
  host_.answer_dialog(DialogKind::PickFolder, DialogChoice(altered));
  EXPECT_TRUE(error("pick_and_import_model_folder").starts_with("SHA-256 mismatch for hub/vocab.txt: expected "));
  EXPECT_FALSE(fs::exists(data_.path() / "models" / "bert-altered"));

  // A new download checks every digest: an altered file is fetched (or
  // prepared) again.
  alter_one_byte(folder / "hub" / "vocab.txt");
  alter_one_byte(folder / "model.onnx");
  ASSERT_TRUE(ok("download_model").get<bool>());
  EXPECT_TRUE(mm::verify_nym_int8_checksums(folder).has_value());
}

}  // namespace
}  // namespace quorvel::app::testing
