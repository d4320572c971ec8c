// Text scrubs and the scrub pipeline: responses, progress stages, the model
// load, the domain decision and the fallbacks of poisoned locks.
#include "command_fixture.hpp"

#include <quorvel/core/pass2/engine.hpp>

namespace quorvel::app::testing {
namespace {

using ScrubCommandsTest = CommandTest;

// Holds exactly three direct identifiers, an e-mail address, a phone number and an IBAN, so the
// tests below expect a directCount of 3 and three vault entries. Changing the text changes those
// numbers.
constexpr std::string_view kLetter = "Mail jan.peeters@example.be of bel +32 470 12 34 56.\nIBAN BE71 0961 2345 6769\n";
constexpr std::string_view kLegalText =
    "Lease of the flat. The tribunal has jurisdiction; confidentiality applies hereafter. Mail a@example.org";

// A neural engine that finds nothing.
class SilentEngine final : public core::pass2::NeuralPiiEngine {
 public:
  core::pass2::NeuralCandidates detect(std::string_view, const core::CalendarDate&) const override {
    return std::vector<core::RawCandidate>{};
  }
  core::pass2::NeuralCandidates detect_with_pack(std::string_view, const core::CalendarDate&,
                                                 const packs::MergedPackConfig*) const override {
    return std::vector<core::RawCandidate>{};
  }
};

// The three files hold only "x", which is enough here because the tests that call this replace the
// loader with a lambda that ignores the folder. Having the folder is what makes a scrub try a
// load.
void make_model_folder(const std::filesystem::path& data) {
  for (const char* name : {"tokenizer.json", "config.json", "model.onnx"}) write_file(data / "models" / "m" / name, "x");
}

Json scrub_request(std::string_view text) { return Json{{"req", {{"text", std::string(text)}}}}; }

TEST_F(ScrubCommandsTest, ResponseComesFromTheVaultWithNumberedPlaceholders) {
  const Json r = scrub(kLetter);
  // Keys are gathered by iteration because the comparison also fixes their order in the response,
  // which a lookup by name would not show.
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"originalText", "cleanText", "spans", "stats", "activeDomain"}));
  EXPECT_EQ(r["originalText"], kLetter);
  EXPECT_NE(r["cleanText"].get<std::string>().find("[EMAIL_1]"), std::string::npos);
  EXPECT_NE(r["cleanText"].get<std::string>().find("[IBAN_1]"), std::string::npos);
  EXPECT_EQ(dump_json(r["stats"]["pageCount"]), "null");
  EXPECT_EQ(r["stats"]["ocrUsed"], false);
  EXPECT_EQ(r["stats"]["directCount"], 3);
  EXPECT_EQ(dump_json(r["activeDomain"]),
            R"({"primaryPack":"general","activePreset":null,"autoMode":true,"autoDetectedPack":"general"})");
  EXPECT_EQ(ok("get_vault_entries").size(), 3u);
  EXPECT_EQ(progress_stages(), (std::vector<std::string>{"scrubbing", "done"}));
}

TEST_F(ScrubCommandsTest, TheLanguageHintChangesNothing) {
  Json with_hint = scrub_request(kLetter);
  with_hint["req"]["languageHint"] = "nl";
  const Json a = ok("scrub_text", dump_json(with_hint));
  const Json b = scrub(kLetter);
  EXPECT_EQ(a["cleanText"], b["cleanText"]);
  EXPECT_EQ(a["spans"].size(), b["spans"].size());
  EXPECT_EQ(a["stats"]["directCount"], b["stats"]["directCount"]);
}

// A model that fails to load leaves the rule-based pass working: the scrub
// goes on without the neural pass, the status says why, and the next scrub
// tries the load again.
TEST_F(ScrubCommandsTest, AModelThatFailsToLoadLeavesTheRulePassWorkingAndTheStatusSaysWhy) {
  int loads = 0;
  engine_ = std::make_shared<EngineState>([&](const std::filesystem::path&) -> EngineState::Loader::result_type {
    ++loads;
    return std::unexpected(core::Pass2Error::tokenizer("broken"));
  });
  // Gives the rule-only text to compare with. It does not reach the loader, so the count is 0
  // here, 1 after the broken load and 2 after the last scrub.
  const Json without_model = scrub(kLetter);  // no model folder yet
  make_model_folder(data_.path());
  // Drops the stages of the first scrub; otherwise they would stand in front of the three expected
  // below.
  host_.clear_events();
  const Json with_broken_model = scrub(kLetter);
  EXPECT_EQ(progress_stages(), (std::vector<std::string>{"loading_model", "scrubbing", "done"}));
  EXPECT_EQ(with_broken_model["cleanText"], without_model["cleanText"]);
  const Json status = ok("get_app_status");
  EXPECT_EQ(status["modelReady"], false);
  EXPECT_EQ(status["offlineLocked"], false);
  EXPECT_EQ(status["modelId"], "custom-local-model");
  EXPECT_EQ(status["modelError"], "The AI model could not be loaded (tokenizer error: broken); scrubs use the "
                                  "built-in rule-based redaction alone.");
  scrub(kLetter);
  EXPECT_EQ(loads, 2);
}

TEST_F(ScrubCommandsTest, AnEngineLoadedOnceIsKeptAndNotAnnouncedAgain) {
  int loads = 0;
  engine_ = std::make_shared<EngineState>([&](const std::filesystem::path&) -> EngineState::Loader::result_type {
    ++loads;
    return std::make_unique<SilentEngine>();
  });
  make_model_folder(data_.path());
  scrub(kLetter);
  scrub(kLetter);
  EXPECT_EQ(progress_stages(), (std::vector<std::string>{"loading_model", "scrubbing", "done", "scrubbing", "done"}));
  EXPECT_EQ(loads, 1);
}

TEST_F(ScrubCommandsTest, ClipboardScrubs) {
  host_.set_clipboard(" \n\t \n");
  EXPECT_EQ(error("scrub_clipboard"), "Clipboard is empty");
  host_.fail_clipboard_read("no clipboard owner");
  EXPECT_EQ(error("scrub_clipboard", R"({"req":null})"), "Clipboard read error: no clipboard owner");
  host_.fail_clipboard_read(std::nullopt);
  host_.set_clipboard("   Mail an@example.org  ");
  for (const char* args : {"{}", R"({"req":null})", R"({"req":{"languageHint":"fr"}})"}) {
    const Json r = ok("scrub_clipboard", args);
    ASSERT_EQ(r["spans"].size(), 1u) << args;
    // Three leading blanks plus "Mail " with its five units put the address at 8; trimming the
    // clipboard text first would give 5.
    EXPECT_EQ(r["spans"][0]["startUtf16"], 8) << "the blanks before the text count";
    EXPECT_EQ(r["originalText"], "   Mail an@example.org  ");
  }
}

TEST_F(ScrubCommandsTest, AutomaticModeWithOneVisiblePackSwitchesOff) {
  settings_.visible_packs = {"legal"};
  // Starts from a state the settings do not allow: automatic mode on a pack that is not visible.
  // The guard lives only for the if block, so the lock is free again when the scrub needs it.
  if (auto d = state().active_domain.lock()) {
    (*d)->auto_mode = true;
    (*d)->primary_pack = "general";
  }
  EXPECT_EQ(dump_json(scrub(kLegalText)["activeDomain"]),
            R"({"primaryPack":"legal","activePreset":null,"autoMode":false,"autoDetectedPack":null})");
}

TEST_F(ScrubCommandsTest, AutomaticModeDetectsTheDomainAmongTheVisiblePacks) {
  settings_.visible_packs = {"general", "legal"};
  const Json domain = scrub(kLegalText)["activeDomain"];
  EXPECT_EQ(domain["primaryPack"], "legal");
  EXPECT_EQ(domain["autoDetectedPack"], "legal");
  EXPECT_EQ(domain["autoMode"], true);
}

TEST_F(ScrubCommandsTest, ManualModeFillsInTheDefaultPreset) {
  // No preset is set here, yet the answer names be-gp, the default preset of the medical pack.
  settings_.auto_detect_pack = false;
  settings_.primary_pack = "medical";
  const Json domain = scrub(kLetter)["activeDomain"];
  EXPECT_EQ(dump_json(domain), R"({"primaryPack":"medical","activePreset":"be-gp","autoMode":false,"autoDetectedPack":null})");
}

// The poisoning adds up, so the order of the steps matters: each later check runs with the earlier
// locks still broken. With the vault and the active domain both poisoned, the error names
// active_domain, so that lock is reported first.
TEST_F(ScrubCommandsTest, PoisonedLocks) {
  state().settings->poison();
  EXPECT_EQ(error("get_app_status"), "settings lock poisoned");
  EXPECT_EQ(scrub(kLetter)["activeDomain"]["primaryPack"], "general") << "a scrub falls back to the general pack";

  state().source_ocr_pages.poison();
  state().source_path.poison();
  scrub(kLetter);  // the document slots are never reported

  state().vault->poison();
  EXPECT_EQ(error("scrub_text", dump_json(scrub_request(kLetter))), "vault lock poisoned");
  state().active_domain.poison();
  EXPECT_EQ(error("scrub_text", dump_json(scrub_request(kLetter))), "active_domain lock poisoned");
}

TEST_F(ScrubCommandsTest, ATextScrubEmptiesTheDocumentSlots) {
  // The first dereference opens the lock result and the second the guard, which leaves the
  // optional itself. Filling all three slots first shows that the scrub empties them rather than
  // finding them empty.
  if (auto bytes = state().source_document_bytes.lock()) **bytes = WipedBuffer::from(std::string_view("%PDF-1.7"));
  if (auto pages = state().source_ocr_pages.lock()) (*pages)->push_back(ocr::OcrPage{});
  if (auto path = state().source_path.lock()) **path = data_.path() / "scan.pdf";
  scrub(kLetter);
  EXPECT_FALSE(**state().source_document_bytes.lock());
  EXPECT_TRUE((*state().source_ocr_pages.lock())->empty());
  EXPECT_FALSE(**state().source_path.lock());
}

}  // namespace
}  // namespace quorvel::app::testing

#include "commands/records.hpp"

namespace quorvel::app::testing {
namespace {

// The response text and the dump of the Json form come from separate functions and must match byte
// for byte. The input brings what an escaper can get wrong: tab, quotes, backslash, control
// characters, DEL, a four-byte character and CR LF. The blank after a hex escape ends it; \x07
// directly before "del" would take the d and e as further digits.
TEST_F(ScrubCommandsTest, TheWrittenResponseIsTheJsonLibrarysOwnText) {
  scrub("Tab\there \"quoted\" back\\slash \x01 bell\x07 del\x7F \xF0\x9F\x98\x80 Mail an@example.org\r\n");
  // UTF-16 units 0 to 3 cover "Tab", so the vault holds a manual span beside the detected address.
  ok("add_manual_span", R"({"req":{"startUtf16":0,"endUtf16":3}})");
  // The guard lives to the end of the test, so both commands, which need the vault themselves,
  // have to run before it.
  auto vault = state().vault->lock();
  ASSERT_TRUE(vault);
  const ActiveDomainState domain{"medical", "be-gp", false, std::nullopt};
  for (auto pages : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(3)}) {
    EXPECT_EQ(commands::scrub_session_response_text(**vault, domain, true, pages),
              dump_json(commands::scrub_session_response_json(**vault, domain, true, pages)));
  }
}

}  // namespace
}  // namespace quorvel::app::testing
