/*
 * Tests the pass that re-cases upper-case lines, hands them to a neural engine as one joined text
 * and maps the findings back to bytes of the original. A line must first qualify; equal lines are
 * sent once, and a finding on such a line is returned for each place where it stands. Most tests
 * use an engine that searches for fixed words and records the texts it received, so both the
 * shadow text and the mapping can be compared exactly. The last one runs a token model.
 */
#include "pass2_model_fixture.hpp"

#include <quorvel/core/pass2/nym_onnx.hpp>
#include <quorvel/core/pass2/shadow.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::core::pass2::shadow {
namespace {

const CalendarDate kToday{2024, 5, 2};

// Finds every occurrence of its words in the text it is given, and
// remembers the texts.
class WordEngine final : public NeuralPiiEngine {
 public:
  explicit WordEngine(std::vector<std::string> words) : words_(std::move(words)) {}

  // Records the text before searching it, so texts also counts the calls. The vector is mutable
  // because detect is const in the interface.
  NeuralCandidates detect(std::string_view text, const CalendarDate&) const override {
    texts.emplace_back(text);
    std::vector<RawCandidate> out;
    for (const std::string& w : words_) {
      // Moving on by one byte rather than by the word's length also reports overlapping hits.
      // Results are grouped by word in the order of words_, not sorted by position, and the
      // mapping tests rely on that order.
      for (std::size_t at = text.find(w); at != std::string_view::npos; at = text.find(w, at + 1)) {
        RawCandidate c;
        c.start = at;
        c.end = at + w.size();
        c.confidence = 0.75f;
        c.source = SpanSource::Pass2;
        c.kind = EntityKind::PersonName;
        out.push_back(c);
      }
    }
    return out;
  }
  NeuralCandidates detect_with_pack(std::string_view text, const CalendarDate& date,
                                    const packs::MergedPackConfig*) const override {
    return detect(text, date);
  }
  mutable std::vector<std::string> texts;

 private:
  std::vector<std::string> words_;
};

// Cuts the findings out of the original text, so a wrongly mapped offset shows up as a wrong
// string.
std::vector<std::string> surfaces(std::string_view text, const std::vector<RawCandidate>& found) {
  std::vector<std::string> out;
  for (const auto& c : found) out.emplace_back(text.substr(c.start, c.end - c.start));
  return out;
}

TEST(ShadowQualifying, CapitalsShareHeadingsAndPageNumbers) {
  // The bounds come from neighbouring cases: three letters are too few and four are enough; 4
  // capitals of 5 give exactly 0.8 and fail, while 9 of 10 give 0.9 and pass, so the share must be
  // above 0.8. "PAGE 2 / 5" is refused as a page number, but "PAGES" carries no number and passes.
  struct Case {
    std::string_view segment;
    bool qualifies;
  } cases[] = {
      {"JEAN DUPONT", true},
      {"  JEAN DUPONT  ", true},
      {"ABC", false},  // 3 letters
      {"ABCD", true},
      {"AbCDE", false},  // 4 of 5: exactly 0.8
      {"ABCDEFGHIj", true},
      {"HEMATOLOGIE", false},
      {"HÉMATOLOGIE", false},  // the accent is folded away first
      {"BILAN RENAL", false},
      {"CKD-EPI", false},
      {"PAGE 2 / 5", false},
      {"PAGINA 3", false},
      {"PAGES", true},
      {"", false},
      {"   ", false},
      {"1234 5678", false},
      {"Jean Dupont", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_predominantly_uppercase_non_medical(c.segment), c.qualifies) << c.segment;
}

TEST(ShadowPass, ReCasesQualifyingLinesIntoOneShadowText) {
  WordEngine engine({});
  // The mixed-case line, the medical heading and the page number are left out, and the repeated
  // name is sent once. Hyphen and apostrophe start a new word, a digit does not: "3RD" becomes
  // "3rd". Even with ß counted as a lower-case letter, the last line has 8 capitals among 9
  // letters, about 0.89.
  const std::string text =
      "Lettre de sortie\nJEAN-PIERRE D'ALMEIDA\r\nVU LE 3RD JOUR\nHEMATOLOGIE\nJEAN-PIERRE D'ALMEIDA\n"
      "PAGE 1\fSTRAßE ÉTÉ";
  auto found = detect_with_allcaps_shadow(engine, text, kToday, nullptr);
  ASSERT_TRUE(found);
  ASSERT_EQ(engine.texts.size(), 1u);
  EXPECT_EQ(engine.texts[0], "Jean-Pierre D'Almeida\nVu Le 3rd Jour\nStraße Été");
}

TEST(ShadowPass, NoQualifyingLineMeansNoEngineCall) {
  WordEngine engine({"x"});
  auto found = detect_with_allcaps_shadow(engine, "jean dupont\nHEMATOLOGIE\nPage 2\n", kToday, nullptr);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
  // The engine logs each text it gets, so an empty log means it was never called, not that it
  // found nothing.
  EXPECT_TRUE(engine.texts.empty());
}

TEST(ShadowPass, FindingsComeBackOverEveryOccurrenceOfTheLine) {
  // The third word matches only across the line break that joins two shadow lines. Those lines
  // need not be neighbours in the original, so such a finding has no single place to go back to.
  WordEngine engine({"Marie Martin", "Élodie", "Martin\nÉlodie"});
  const std::string text = "DR MARIE MARTIN\fpage\fDR MARIE MARTIN\nsuite\r\nDR MARIE MARTIN\r\nÉLODIE ROUX\n";
  auto found = detect_with_allcaps_shadow(engine, text, kToday, nullptr);
  ASSERT_TRUE(found);
  ASSERT_EQ(engine.texts.size(), 1u);
  EXPECT_EQ(engine.texts[0], "Dr Marie Martin\nÉlodie Roux");
  // Three copies of the name, one at each place; the finding across the
  // shadow line break is dropped.
  EXPECT_EQ(surfaces(text, *found), (std::vector<std::string>{"MARIE MARTIN", "MARIE MARTIN", "MARIE MARTIN", "ÉLODIE"}));
  EXPECT_EQ((*found)[0].start, 3u);
  // The first line takes 15 bytes and the next copy starts at byte 21, so its "MARIE" is at 24;
  // searching from 10 steps over the one at byte 3.
  EXPECT_EQ((*found)[1].start, text.find("MARIE", 10));
  EXPECT_EQ((*found)[0].confidence, 0.75f);
  EXPECT_EQ((*found)[0].source, SpanSource::Pass2);
}

TEST(ShadowPass, FindingsOnManyLinesComeBackToTheirOwnLine) {
  // Sixty distinct lines: a finding on the first, one in the middle (whose
  // line is repeated further down), the last, and one across a line break.
  std::string text;
  for (int i = 0; i < 60; ++i) {
    text += "LIGNE ";
    text += static_cast<char>('A' + i / 26);
    text += static_cast<char>('A' + i % 26);
    text += '\n';
  }
  text += "suite en minuscules\nLIGNE BD\n";
  WordEngine engine({"Ligne Aa", "Ligne Bd", "Ligne Ch", "Bd\nLigne Be"});
  auto found = detect_with_allcaps_shadow(engine, text, kToday, nullptr);
  ASSERT_TRUE(found);
  // The second "LIGNE BD" stands after "LIGNE CH" in the text but before it here: the copies of
  // one finding follow each other, and the list is not sorted by position.
  EXPECT_EQ(surfaces(text, *found), (std::vector<std::string>{"LIGNE AA", "LIGNE BD", "LIGNE BD", "LIGNE CH"}));
  ASSERT_EQ(found->size(), 4u);
  EXPECT_EQ((*found)[0].start, 0u);
  EXPECT_EQ((*found)[1].start, text.find("LIGNE BD"));
  EXPECT_EQ((*found)[2].start, text.rfind("LIGNE BD"));
  EXPECT_EQ((*found)[3].start, text.find("LIGNE CH"));
}

TEST(ShadowPass, ExpandedCharactersMapBackToTheCharacterThatMadeThem) {
  // ß at a word start becomes "SS": both bytes point back at the one ß.
  WordEngine engine({"SS", "SSstraat"});
  const std::string text = "ßSTRAAT NUMMER";
  auto found = detect_with_allcaps_shadow(engine, text, kToday, nullptr);
  ASSERT_TRUE(found);
  ASSERT_EQ(engine.texts.size(), 1u);
  EXPECT_EQ(engine.texts[0], "SSstraat Nummer");
  // ß is one character of two bytes. Were the end of "SS" mapped into its middle, the slice would
  // be half a character and the comparison would fail.
  EXPECT_EQ(surfaces(text, *found), (std::vector<std::string>{"ß", "ßSTRAAT"}));
}

TEST(ShadowPass, EngineErrorsAreReturnedUnchanged) {
  class Failing final : public NeuralPiiEngine {
   public:
    NeuralCandidates detect(std::string_view, const CalendarDate&) const override {
      return std::unexpected(Pass2Error::onnx_runtime("session mutex poisoned"));
    }
    NeuralCandidates detect_with_pack(std::string_view t, const CalendarDate& d,
                                      const packs::MergedPackConfig*) const override {
      return detect(t, d);
    }
  } failing;
  // The line has to qualify; otherwise the engine would not be called and there would be no error
  // to return.
  auto found = detect_with_allcaps_shadow(failing, "JEAN DUPONT", kToday, nullptr);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), Pass2Error::onnx_runtime("session mutex poisoned"));
}

TEST(ShadowPass, TheTokenModelFindsUpperCaseNamesThroughIt) {
  testing::ModelFolder folder("token");
  auto engine = NymOnnxEngine::from_dir(folder.path(), Pass2Config{});
  ASSERT_TRUE(engine) << engine.error().message();
  const std::string text = "Patient:\nJEAN DUPONT\nvu par le\nJEAN DUPONT\n";
  // Direct detection finds nothing in these capitals, so the two findings below can only come from
  // the shadow text.
  auto direct = (*engine)->detect(text, kToday);
  ASSERT_TRUE(direct);
  EXPECT_TRUE(direct->empty());
  auto found = detect_with_allcaps_shadow(**engine, text, kToday, nullptr);
  ASSERT_TRUE(found) << found.error().message();
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ(surfaces(text, *found), (std::vector<std::string>{"JEAN DUPONT", "JEAN DUPONT"}));
  // "Patient:" and its line break take 9 bytes, so the first name starts at byte 9.
  EXPECT_EQ((*found)[0].start, 9u);
  EXPECT_EQ((*found)[0].kind, EntityKind::PersonName);
}

}  // namespace
}  // namespace quorvel::core::pass2::shadow
