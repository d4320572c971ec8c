/*
 * Pins what the GLiNER engine returns for a small generated model: which word spans, kinds,
 * scores, replacements and error texts. The engine tests copy the "span" model folder, load an
 * engine from the copy and hand it a text with a fixed day. surfaces() then reduces the candidates
 * to text and kind, so the lists are compared in order, duplicates included. The folder is
 * declared before its engine and so is deleted after it. The closing test goes through
 * load_engine_auto instead, which has to pick the engine type from what lies in the folder.
 */
#include "pass2_model_fixture.hpp"

#include <quorvel/core/dates.hpp>
#include <quorvel/core/pass2/gliner_onnx.hpp>
#include <quorvel/core/pass2/loader.hpp>
#include <quorvel/core/pass2/nym_onnx.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorvel::core::pass2 {
namespace {

using testing::Found;
using testing::load_or_fail;
using testing::ModelFolder;
using testing::surfaces;

// Age brackets are counted against this day, so a fixed date keeps the expected texts the same
// whenever the tests run.
const CalendarDate kToday{2024, 5, 2};

TEST(GlinerWindows, OneWindowUpTo140WordsThen110Apart) {
  using W = std::vector<std::pair<std::size_t, std::size_t>>;
  // Windows start 110 words apart and end after 140 words or at the end of the text, so neighbours
  // share 30 words. At 250 words the second window, 110 to 250, just reaches the end and no third
  // is made; word 251 forces one that starts at 220. No words means no windows, not one empty
  // window.
  EXPECT_EQ(gliner_onnx::word_windows(0), W{});
  EXPECT_EQ(gliner_onnx::word_windows(140), (W{{0, 140}}));
  EXPECT_EQ(gliner_onnx::word_windows(141), (W{{0, 140}, {110, 141}}));
  EXPECT_EQ(gliner_onnx::word_windows(250), (W{{0, 140}, {110, 250}}));
  EXPECT_EQ(gliner_onnx::word_windows(251), (W{{0, 140}, {110, 250}, {220, 251}}));
}

TEST(GlinerOnnxEngine, ScoresWordSpansAgainstTheDefaultLabels) {
  ModelFolder folder("span");
  auto engine = load_or_fail<GlinerOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  const std::string text = "Jean Dupont, vu à la Clinique puis chez Acme (Bruxelles).";
  auto found = engine->detect(text, kToday);
  ASSERT_TRUE(found) << found.error().message();
  // Every span over the threshold, overlapping ones included, word by word.
  EXPECT_EQ(surfaces(text, *found), (std::vector<Found>{{"Jean", EntityKind::PersonName},
                                                        {"Jean Dupont", EntityKind::PersonName},
                                                        {"Dupont", EntityKind::PersonName},
                                                        {"Clinique", EntityKind::Hospital},
                                                        {"Clinique puis chez Acme", EntityKind::Hospital},
                                                        {"Acme", EntityKind::Employer},
                                                        {"Bruxelles", EntityKind::Municipality}}));
  // The sigmoid of a logit of 4, about 0.982. The test model gives this same score to each span
  // found here, which is why the thresholds in the pack test sit on either side of it.
  const float p = 1.0f / (1.0f + std::exp(-4.0f));
  for (const auto& c : *found) {
    EXPECT_FLOAT_EQ(c.confidence, p);
    EXPECT_EQ(c.source, SpanSource::Pass2);
    EXPECT_FALSE(c.replacement);
  }
  // Index 3 is "Clinique" and index 0 is "Jean" in the list above: a hospital identifies
  // indirectly, a person's name directly.
  EXPECT_EQ((*found)[3].risk, RiskTier::Indirect);
  EXPECT_EQ((*found)[0].risk, RiskTier::Direct);
}

TEST(GlinerOnnxEngine, AWordWithoutTokensKeepsItsNumber) {
  ModelFolder folder("span");
  auto engine = load_or_fail<GlinerOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  // The zero-width space is a word of its own that the tokenizer drops.
  const std::string text = "vu \u200B Dupont";
  // "Dupont" is the third word but only the second that yields tokens. Were words counted by their
  // tokens, its score would be mapped to the byte range of the zero-width space.
  auto found = engine->detect(text, kToday);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(surfaces(text, *found), (std::vector<Found>{{"Dupont", EntityKind::PersonName}}));
}

TEST(GlinerOnnxEngine, LongTextsAreReadInOverlappingWindows) {
  ModelFolder folder("span");
  auto engine = load_or_fail<GlinerOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  // 260 words give the windows 0-140, 110-250 and 220-260, so the three positions below fall into
  // two, one and one of them.
  std::vector<std::string> words(260, "le");
  words[120] = "Jean";    // in the words shared by the first two windows
  words[50] = "Martin";   // first window only
  words[255] = "Marie";   // third window
  std::string text;
  for (const auto& w : words) text += w + " ";
  auto found = engine->detect(text, kToday);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(surfaces(text, *found),
            (std::vector<Found>{{"Martin", EntityKind::PersonName}, {"Jean", EntityKind::PersonName},
                                {"Jean", EntityKind::PersonName}, {"Marie", EntityKind::PersonName}}));
  // "Jean" is reported once by each window that holds it, both times at the same place: the engine
  // does not merge findings from overlapping windows. Offsets count from the start of the text,
  // not of the window.
  EXPECT_EQ((*found)[1].start, text.find("Jean"));
  EXPECT_EQ((*found)[2].start, text.find("Jean"));
  EXPECT_EQ((*found)[3].start, text.find("Marie"));
}

TEST(GlinerOnnxEngine, BlankTextsDoNotRunTheModel) {
  ModelFolder folder("span");
  auto engine = load_or_fail<GlinerOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  // White space gives a successful empty result, not an error.
  auto found = engine->detect(" \n\t ", kToday);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
}

TEST(GlinerOnnxEngine, PackLabelsThresholdsAndFilter) {
  ModelFolder folder("span");
  auto engine = load_or_fail<GlinerOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  const std::string text = "Jean chez Acme, Bruxelles";

  // The school pack's labels replace the defaults, in byte order: "person"
  // is column 0, "school name" column 1 (where this model scores Acme).
  packs::MergedPackConfig school;
  school.pack_id = "school";
  // Listed against byte order on purpose: if the columns followed the list, "school name" would
  // take column 0 and "Jean" would come back as a school. Bruxelles drops out because no label
  // asks for it.
  school.ner_labels = {{"school name", 0.3f}, {"person", 0.5f}};
  auto at_school = engine->detect_with_pack(text, kToday, &school);
  ASSERT_TRUE(at_school) << at_school.error().message();
  EXPECT_EQ(surfaces(text, *at_school),
            (std::vector<Found>{{"Jean", EntityKind::PersonName}, {"Acme", EntityKind::SchoolName}}));

  packs::MergedPackConfig strict;
  strict.pack_id = "general";
  // With the pack id "general" the default labels stay in use, so Acme is an employer again, and
  // the pack's entries act as a filter on the findings. 0.99 lies above the score of 0.982 and
  // removes Jean; Bruxelles has no entry and stays.
  strict.ner_labels = {{"person", 0.99f}, {"school name", 0.1f}};
  auto filtered = engine->detect_with_pack(text, kToday, &strict);
  ASSERT_TRUE(filtered);
  EXPECT_EQ(surfaces(text, *filtered),
            (std::vector<Found>{{"Acme", EntityKind::Employer}, {"Bruxelles", EntityKind::Municipality}}));
}

TEST(GlinerOnnxEngine, BirthDatesThatReadAsDatesGetAnAgeBracket) {
  ModelFolder folder("span");
  auto engine = load_or_fail<GlinerOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  const std::string text = "né le 12/03/1980";
  auto found = engine->detect(text, kToday);
  ASSERT_TRUE(found) << found.error().message();
  ASSERT_EQ(surfaces(text, *found), (std::vector<Found>{{"12", EntityKind::DobAge},
                                                        {"12/03/1980", EntityKind::DobAge},
                                                        {"1980", EntityKind::DobAge}}));
  EXPECT_FALSE((*found)[0].replacement);
  // Day comes before month, so 12/03 is 12 March. "12" and "1980" are findings of the same kind,
  // but alone they do not read as a date and get no bracket.
  EXPECT_EQ((*found)[1].replacement, format_age_bracket({1980, 3, 12}, kToday));
  EXPECT_FALSE((*found)[2].replacement);

  packs::MergedPackConfig pack;
  // A prefix for the kind "DobAge" means the pack wants its own placeholder, so the engine leaves
  // the replacement unset even for the full date.
  pack.placeholder_prefix_map = {{"DobAge", "DOB"}};
  auto tagged = engine->detect_with_pack(text, kToday, &pack);
  ASSERT_TRUE(tagged);
  ASSERT_EQ(tagged->size(), 3u);
  EXPECT_FALSE((*tagged)[1].replacement);
}

TEST(GlinerOnnxEngine, FailuresCarryTheirTexts) {
  {
    ModelFolder folder("span");
    folder.remove("tokenizer.json");
    // from_dir is called directly because load_or_fail would turn the expected error into a test
    // failure.
    auto engine = GlinerOnnxEngine::from_dir(folder.path(), Pass2Config{});
    ASSERT_FALSE(engine);
    EXPECT_EQ(engine.error().message(),
              "model directory or required artifact not found: " + (folder.path() / "tokenizer.json").string());
  }
  {
    ModelFolder folder("span");
    folder.remove("model.onnx");
    auto engine = GlinerOnnxEngine::from_dir(folder.path(), Pass2Config{});
    ASSERT_FALSE(engine);
    EXPECT_EQ(engine.error().message(),
              "model directory or required artifact not found: no GLiNER .onnx model found under " +
                  folder.path().string());
  }
  {
    // More labels than the model has columns: the logits are too few.
    ModelFolder folder("span");
    auto engine = load_or_fail<GlinerOnnxEngine>(folder.path());
    ASSERT_TRUE(engine);
    std::vector<std::string> labels(20, "person");
    // The shape in the message holds 2 x 12 x 16 = 384 values for the two words, while 20 labels
    // would need 2 x 12 x 20 = 480. The count is checked before the values are read by label, so
    // the call fails instead of reading past the end.
    auto found = engine->detect_with_labels("Jean Dupont", kToday, labels, 0.35f);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message(), "ONNX Runtime error: unexpected GLiNER logits shape [1, 2, 12, 16]");
  }
}

TEST(LoadEngineAuto, TheFolderContentsChooseTheEngine) {
  ModelFolder span("span");
  auto a = load_engine_auto(span.path(), Pass2Config{});
  ASSERT_TRUE(a) << a.error().message();
  // The loader returns a base pointer; the cast gives null unless the object behind it is of this
  // engine type.
  EXPECT_NE(dynamic_cast<const GlinerOnnxEngine*>(a->get()), nullptr);

  ModelFolder token("token");
  auto b = load_engine_auto(token.path(), Pass2Config{});
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_NE(dynamic_cast<const NymOnnxEngine*>(b->get()), nullptr);

  // A folder of that name counts too.
  std::filesystem::create_directories(token.path() / "gliner_config.json");
  // The token model now loads as a GLiNER engine, so the mere presence of the name decides and
  // loading does not need to read it as a file.
  auto c = load_engine_auto(token.path(), Pass2Config{});
  ASSERT_TRUE(c) << c.error().message();
  EXPECT_NE(dynamic_cast<const GlinerOnnxEngine*>(c->get()), nullptr);

  auto missing = load_engine_auto(token.path() / "nothing", Pass2Config{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Pass2ErrorKind::ModelNotFound);
}

}  // namespace
}  // namespace quorvel::core::pass2
