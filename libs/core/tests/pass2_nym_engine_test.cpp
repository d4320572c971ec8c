/*
 * Pins the behaviour of the token-labelling engine from loading to findings, with small generated
 * models. Most tests copy a model folder, sometimes alter files in it, load an engine and compare
 * the findings for a text as ordered pairs of surface and kind. Files must be altered before
 * from_dir, since that is where they are read. Faults in the folder's files are expected from
 * from_dir, while a model with unsuitable inputs or outputs loads and fails at the first detect.
 * Error texts are compared closely because they must give a reason without quoting the text or
 * file content.
 */
#include "pass2_model_fixture.hpp"

#include <quorvel/core/pass2/nym_onnx.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace quorvel::core::pass2 {
namespace {

using testing::date;
using testing::Found;
using testing::load_or_fail;
using testing::ModelFolder;
using testing::surfaces;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// date() dereferences the result of make_date without a check, so the values must form a real
// date.
const CalendarDate kToday = date(2024, 5, 2);

TEST(NymOnnxEngine, FindsNamesAndPlacesWithByteOffsetsIntoTheText) {
  ModelFolder folder("token");
  auto engine = load_or_fail<NymOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  // "à" takes two bytes in UTF-8. Offsets counted in characters would cut "Bruxelles" and the name
  // after it one byte too early.
  const std::string text = "Le patient Jean Dupont, vu à Bruxelles par Dr Marie Martin.";
  auto found = engine->detect(text, kToday);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(surfaces(text, *found), (std::vector<Found>{{"Jean Dupont", EntityKind::PersonName},
                                                        {"Bruxelles", EntityKind::Municipality},
                                                        {"Marie Martin", EntityKind::PersonName}}));
  for (const auto& c : *found) {
    EXPECT_EQ(c.source, SpanSource::Pass2);
    EXPECT_GT(c.confidence, 0.98f);
  }
  // Upper-case words are other tokens for this case-sensitive vocabulary.
  auto upper = engine->detect("JEAN DUPONT", kToday);
  ASSERT_TRUE(upper);
  EXPECT_TRUE(upper->empty());
}

TEST(NymOnnxEngine, LongTextsAreScannedPieceByPieceWithoutGaps) {
  ModelFolder folder("token");
  auto engine = load_or_fail<NymOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  std::string text;
  std::vector<Found> expected;
  for (int line = 0; line < 60; ++line) {
    text += "le patient vu par le patient vu par";
    if (line % 7 == 3) {
      text += " Jean Dupont";
      expected.push_back({"Jean Dupont", EntityKind::PersonName});
    }
    text += line % 10 == 9 ? "\n\n" : "\n";
  }
  // Guards the premise that the text is long: 60 lines of 36 bytes, nine names of 12 bytes with
  // their space and six extra line feeds make 2274 bytes.
  ASSERT_GT(text.size(), 2000u);
  auto found = engine->detect(text, kToday);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(surfaces(text, *found), expected);

  // A chunk limit of 0 is taken as the smallest piece and still ends.
  Pass2Config tiny;
  // The findings must equal those of the default limit, so even the smallest piece has to leave
  // each name whole in this text.
  tiny.max_chunk_bytes = 0;
  auto small_engine = load_or_fail<NymOnnxEngine>(folder.path(), tiny);
  ASSERT_TRUE(small_engine);
  auto small = small_engine->detect(text, kToday);
  ASSERT_TRUE(small);
  EXPECT_EQ(surfaces(text, *small), expected);
}

TEST(NymOnnxEngine, TokenizerTruncationNeverHidesText) {
  ModelFolder folder("token");
  // A tokenizer that would keep only 8 tokens of each encoding.
  std::ifstream in(folder.path() / "tokenizer.json");
  std::string json{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string off = "\"truncation\": null";
  // Stops the test if the generated tokenizer file spells this setting differently; otherwise the
  // replacement below would have no position to work on.
  ASSERT_NE(json.find(off), std::string::npos);
  json.replace(json.find(off), off.size(),
               R"("truncation": {"direction": "Right", "max_length": 8, "strategy": "LongestFirst", "stride": 0})");
  folder.write("tokenizer.json", json);
  auto engine = load_or_fail<NymOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  // The names begin after twelve other words, well past the eight tokens the tokenizer would keep.
  // If truncation stayed in force, none of them would be seen.
  const std::string text = "le patient vu par le patient vu par le patient vu par Marie Martin et Jean Dupont";
  auto found = engine->detect(text, kToday);
  ASSERT_TRUE(found) << found.error().message();
  // The pieces may part a name; every word of it is still found.
  for (std::string_view word : {"Marie", "Martin", "Jean", "Dupont"}) {
    // Each word occurs once in the text, so the first match is the right one.
    const std::uint64_t at = text.find(word);
    const bool covered = std::any_of(found->begin(), found->end(), [&](const RawCandidate& c) {
      // Asks for a person candidate that contains the word, not one equal to it: "Marie Martin"
      // may come back whole or as two findings, depending on where the pieces are cut.
      return c.start <= at && at + word.size() <= c.end && c.kind == EntityKind::PersonName;
    });
    EXPECT_TRUE(covered) << word;
  }
}

TEST(NymOnnxEngine, BlankTextsGiveNothing) {
  ModelFolder folder("token");
  auto engine = load_or_fail<NymOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  for (std::string_view text : {"", "  \n\t\r\n "}) {
    auto found = engine->detect(text, kToday);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());
  }
}

TEST(NymOnnxEngine, PackThresholdsAndBirthDatePrefix) {
  ModelFolder folder("token");
  auto engine = load_or_fail<NymOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  const std::string text = "Jean Dupont, Bruxelles";
  auto plain = engine->detect(text, kToday);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->size(), 2u);
  // Taken from a run without a pack, so the thresholds below can be set exactly at the score and
  // just above it.
  const float name_score = (*plain)[0].confidence;

  // A finding scoring exactly its threshold is kept; 0.001 more drops it. Kinds without an entry
  // pass unfiltered, as Bruxelles does when just "person" is given. In the last case the name is
  // kept under "student name" at 0.5, while "location" at 0.999 removes Bruxelles.
  struct Case {
    std::string name;
    packs::LabelThresholds labels;
    std::vector<Found> kept;
  } cases[] = {
      {"no labels", {}, {{"Jean Dupont", EntityKind::PersonName}, {"Bruxelles", EntityKind::Municipality}}},
      {"person above the score", {{"person", name_score + 0.001f}}, {{"Bruxelles", EntityKind::Municipality}}},
      {"person at the score", {{"person", name_score}},
       {{"Jean Dupont", EntityKind::PersonName}, {"Bruxelles", EntityKind::Municipality}}},
      {"only the second key", {{"student name", 0.5f}, {"location", 0.999f}}, {{"Jean Dupont", EntityKind::PersonName}}},
  };
  for (const Case& c : cases) {
    packs::MergedPackConfig pack;
    pack.ner_labels = c.labels;
    auto found = engine->detect_with_pack(text, kToday, &pack);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(surfaces(text, *found), c.kept) << c.name;
  }
  // A null pack is allowed and gives the same candidates as detect; here the candidates themselves
  // are compared, not just their surfaces.
  auto without_pack = engine->detect_with_pack(text, kToday, nullptr);
  ASSERT_TRUE(without_pack);
  EXPECT_EQ(*without_pack, *plain);
}

TEST(NymOnnxEngine, BirthDatesGetAnAgeBracketUnlessThePackTagsThem) {
  ModelFolder folder("token");
  auto engine = load_or_fail<NymOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  const std::string text = "le patient vu le 03/05/1990";
  auto plain = engine->detect(text, kToday);
  ASSERT_TRUE(plain) << plain.error().message();
  ASSERT_EQ(surfaces(text, *plain), (std::vector<Found>{{"03/05/1990", EntityKind::DobAge}}));
  // 03/05 is 3 May, so on 2 May 2024 the person is still 33, one day short of 34. Either age falls
  // in the early thirties.
  EXPECT_EQ((*plain)[0].replacement, "[AGE: early 30s]");

  packs::MergedPackConfig pack;
  // The key is the kind's name. Once the pack has a prefix for it, the finding stays but carries
  // no replacement, leaving the placeholder to the pack's tag.
  pack.placeholder_prefix_map = {{"DobAge", "DOB"}};
  auto tagged = engine->detect_with_pack(text, kToday, &pack);
  ASSERT_TRUE(tagged);
  ASSERT_EQ(tagged->size(), 1u);
  EXPECT_FALSE((*tagged)[0].replacement);
}

// The copied file has to go first, as mkfifo fails on an existing path. ASSERT_EQ needs a function
// that returns void and leaves just this helper, not the test that called it.
void make_fifo(const ModelFolder& folder, const char* name) {
  folder.remove(name);
  ASSERT_EQ(::mkfifo((folder.path() / name).c_str(), 0600), 0);
}

TEST(NymOnnxEngine, LoadFailuresCarryTheirTexts) {
  // Some expected texts follow from the input. "at byte 14" counts from 1: the brace, the ten
  // characters of the quoted key, the colon and a space make 13, so the J of the bare word is the
  // 14th. The keys "a" and "-1" are not usable ids, so that table counts as empty. The huge id is
  // the largest 64-bit number; a table reaching it would need one entry more, which overflows.
  struct Case {
    std::string name;
    // Applied to a fresh copy of the working "token" folder before the engine is loaded.
    std::function<void(const ModelFolder&)> damage;
    std::string message;  // whole text, or its start when `prefix`
    // Set where the rest of the message comes from a library or is not pinned here.
    bool prefix = false;
  } cases[] = {
      {"no tokenizer.json", [](const ModelFolder& f) { f.remove("tokenizer.json"); },
       "model directory or required artifact not found: {dir}/tokenizer.json"},
      {"no config.json", [](const ModelFolder& f) { f.remove("config.json"); },
       "model directory or required artifact not found: {dir}/config.json"},
      {"no model file", [](const ModelFolder& f) { f.remove("model.onnx"); },
       "model directory or required artifact not found: no .onnx model file found under {dir}"},
      // Something named config.json that cannot be read: the system's reason, not a JSON error.
      {"config.json a folder",
       [](const ModelFolder& f) {
         // create_directories does not replace a file, so the copied config.json must be removed
         // before a folder can take its name.
         f.remove("config.json");
         std::filesystem::create_directories(f.path() / "config.json");
       },
       "failed to parse model config: Is a directory"},
      // The parser's "last read" would quote the file: only the position is given.
      {"config not JSON", [](const ModelFolder& f) { f.write("config.json", "{\"id2label\": Jean Dupont"); },
       "failed to parse model config: config.json is not valid JSON (at byte 14)"},
      {"no id2label", [](const ModelFolder& f) { f.write("config.json", R"({"label2id": {}})"); },
       "failed to parse model config: missing field `id2label`"},
      {"id2label of numbers", [](const ModelFolder& f) { f.write("config.json", R"({"id2label": {"0": 1}})"); },
       "failed to parse model config: ", true},
      {"empty id2label", [](const ModelFolder& f) { f.write("config.json", R"({"id2label": {}})"); },
       "failed to parse model config: empty id2label map"},
      {"only a letter key",
       [](const ModelFolder& f) { f.write("config.json", R"({"id2label": {"a": "O", "-1": "O"}})"); },
       "failed to parse model config: empty id2label map"},
      {"huge label id",
       [](const ModelFolder& f) { f.write("config.json", R"({"id2label": {"18446744073709551615": "O"}})"); },
       "failed to parse model config: ", true},
      {"tokenizer.json a folder",
       [](const ModelFolder& f) {
         f.remove("tokenizer.json");
         std::filesystem::create_directories(f.path() / "tokenizer.json");
       },
       "tokenizer error: ", true},
      {"broken tokenizer", [](const ModelFolder& f) { f.write("tokenizer.json", R"({"model": {"type": "Nope"}})"); },
       "tokenizer error: ", true},
      {"model file not ONNX", [](const ModelFolder& f) { f.write("model.onnx", "not a model"); },
       "ONNX Runtime error: ", true},
      // Model files that are not ordinary files fail at once instead of
      // blocking the load (a FIFO) or filling memory (a sparse file).
      {"config.json a FIFO", [](const ModelFolder& f) { make_fifo(f, "config.json"); },
       "failed to parse model config: not a regular file"},
      {"config.json of 3 GiB",
       [](const ModelFolder& f) { std::filesystem::resize_file(f.path() / "config.json", std::uint64_t{3} << 30); },
       "failed to parse model config: file too large (more than 16 MiB)"},
      {"tokenizer.json a FIFO", [](const ModelFolder& f) { make_fifo(f, "tokenizer.json"); },
       "tokenizer error: cannot read {dir}/tokenizer.json: not a regular file"},
      {"tokenizer.json of 3 GiB",
       [](const ModelFolder& f) { std::filesystem::resize_file(f.path() / "tokenizer.json", std::uint64_t{3} << 30); },
       "tokenizer error: cannot read {dir}/tokenizer.json: file too large (more than 64 MiB)"},
      {"model file a FIFO", [](const ModelFolder& f) { make_fifo(f, "model.onnx"); },
       "ONNX Runtime error: cannot read {dir}/model.onnx: not a regular file"},
  };
  for (const Case& c : cases) {
    // A new copy for each case keeps one kind of damage from hiding the next.
    ModelFolder folder("token");
    c.damage(folder);
    auto engine = NymOnnxEngine::from_dir(folder.path(), Pass2Config{});
    ASSERT_FALSE(engine) << c.name;
    std::string expected = c.message;
    // The temporary path differs from run to run and is filled in here; 5 is the length of
    // "{dir}", and one occurrence per message is enough.
    if (auto at = expected.find("{dir}"); at != std::string::npos) expected.replace(at, 5, folder.path().string());
    if (c.prefix) {
      EXPECT_THAT(engine.error().message(), StartsWith(expected)) << c.name;
      // The message must go on after the fixed start, so an error such as "tokenizer error: " with
      // no reason behind it fails the test.
      EXPECT_GT(engine.error().message().size(), expected.size()) << c.name;
    } else {
      EXPECT_EQ(engine.error().message(), expected) << c.name;
    }
  }
}

TEST(NymOnnxEngine, LabelTableAndModelFileChoice) {
  ModelFolder folder("token");
  folder.write("config.json", R"({"id2label": {"0": "O", "+5": "B-CITY", "x": "B-SURNAME"}})");
  auto engine = load_or_fail<NymOnnxEngine>(folder.path());
  ASSERT_TRUE(engine);
  // The table is as long as the highest id plus one: "+5" reads as 5, giving six entries. Ids
  // without a name are filled with "O", the outside label, and the key "x" is skipped because it
  // is not a number.
  EXPECT_EQ(engine->labels(), (std::vector<std::string>{"O", "O", "O", "O", "O", "B-CITY"}));

  // model_int8.onnx comes before onnx/model.onnx: a broken second file is never read.
  ModelFolder both("token");
  // The order matters: the working model must be copied under its new name before model.onnx is
  // removed, and model.onnx must go so that the choice is between the two files left.
  both.copy_in(both.path() / "model.onnx", "model_int8.onnx");
  both.write("onnx/model.onnx", "not a model");
  both.remove("model.onnx");
  EXPECT_TRUE(load_or_fail<NymOnnxEngine>(both.path()));
}

TEST(NymOnnxEngine, RunFailuresCarryTheirTexts) {
  struct Case {
    // Name of the generated model folder to copy; each one holds a model with a different
    // mismatch.
    std::string model;
    std::string message_part;
  } cases[] = {
      // [CLS] Jean Dupont [SEP]: four tokens, but no label dimension.
      {"token-wrong-shape", "ONNX Runtime error: unexpected logits shape [1, 4]"},
      {"token-int64-output", "32-bit floats"},
      {"token-wrong-inputs", "input_ids"},
  };
  for (const Case& c : cases) {
    ModelFolder folder(c.model);
    // Loading has to succeed here: these mismatches are reported by detect, not by from_dir.
    auto engine = load_or_fail<NymOnnxEngine>(folder.path());
    ASSERT_TRUE(engine) << c.model;
    auto found = engine->detect("Jean Dupont", kToday);
    ASSERT_FALSE(found) << c.model;
    EXPECT_THAT(found.error().message(), StartsWith("ONNX Runtime error: ")) << c.model;
    EXPECT_THAT(found.error().message(), HasSubstr(c.message_part)) << c.model;
    // Error messages may end up in logs, so they must not repeat words of the scanned text.
    EXPECT_THAT(found.error().message(), ::testing::Not(HasSubstr("Dupont"))) << c.model;
  }
}

TEST(NymOnnxEngine, CoreMlAttemptFallsBackToTheCpu) {
  ModelFolder folder("token");
  Pass2Config config = Pass2Config::default_config();
  // Asking for CoreML must not make loading fail where it cannot be used. The test checks the
  // result alone, so it holds whichever provider ends up running the model, and the other options
  // are set along with it to show that this combination still finds the name.
  config.use_coreml = true;
  config.full_optimization = false;
  config.memory_pattern = true;
  config.cpu_mem_arena = true;
  config.prepacking = false;
  auto engine = load_or_fail<NymOnnxEngine>(folder.path(), config);
  ASSERT_TRUE(engine);
  auto found = engine->detect("Jean Dupont", kToday);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size(), 1u);
}

}  // namespace
}  // namespace quorvel::core::pass2
