#include "pass1/niss.hpp"

#include "pass1_test_support.hpp"

namespace quorvel::core::pass1 {
namespace {

using testing::covered;
using testing::ok;
using testing::Texts;

TEST(DetectNiss, FindsPrintedLabelledAndBareNumbers) {
  struct Case {
    std::string_view text;
    Texts expected;
  };
  const Case cases[] = {
      {"N° 85.07.30-033.28 ok", {"85.07.30-033.28"}},
      {"85.07.30-033.29", {}},  // wrong check
      {"85 07 30 033 28", {"85 07 30 033 28"}},
      {"85-07-30-033-28", {"85-07-30-033-28"}},
      {"85.07.30  033.28", {"85.07.30  033.28"}},  // a run before the serial
      {"85.07\t30-033.28", {}},                    // tab matches the pattern but is not skipped
      {"85.O7.3O-O33.28", {"85.O7.3O-O33.28"}},    // capital O for zeros
      {"85.07.30-033.2B", {"85.07.30-033.2B"}},    // capital B for 8
      {"85.07.3o-o33.28", {"85.07.3o-o33.28"}},    // lower-case o
      {"85.07.30-033.2b", {}},                     // lower b is not a look-alike
      {"85.07.3i-033.28", {}},
      {"INSZ 85.07.30-033.29", {"85.07.30-033.29"}},  // labelled: structure only
      {"NISS: 85.07.30-033.29. Suite", {"85.07.30-033.29"}},
      {"Rijksregisternr. 85.07.30-033.29", {"85.07.30-033.29"}},
      {"registre   NATIONAL : 85073003329", {"85073003329"}},
      {"85073003328", {"85073003328"}},
      {"NISS 85073003328", {"85073003328", "85073003328"}},  // labelled and bare
      {"04073003305", {"04073003305"}},                      // born 2000 or later
      {"04073003373", {"04073003373"}},                      // pre-2000 form also holds
      {"850730033281", {}},                                  // twelve digits
      {"RRN 85.13.30-033.28", {}},                           // month 13
      {"\xD9\xA8\xD9\xA5\xD9\xA0\xD9\xA7\xD9\xA3\xD9\xA0\xD9\xA0\xD9\xA3\xD9\xA3\xD9\xA2\xD9\xA8", {}},  // Arabic-Indic digits
      {"", {}},
  };
  for (const Case& c : cases) {
    const auto found = ok(detect_niss(c.text));
    EXPECT_EQ(covered(c.text, found), c.expected) << c.text;
    for (const RawCandidate& r : found) {
      EXPECT_EQ(r.kind, EntityKind::Niss);
      EXPECT_EQ(r.risk, RiskTier::Direct);
      EXPECT_EQ(r.source, SpanSource::Pass1);
      EXPECT_FALSE(r.pinned || r.replacement || r.label);
    }
  }
}

TEST(DetectNiss, PassesComeFormattedThenLabelledThenBare) {
  const std::string text = "85073003328 puis NISS 85.07.30-033.29 et 85.07.30-033.28";
  EXPECT_EQ(covered(text, ok(detect_niss(text))),
            (Texts{"85.07.30-033.28", "85.07.30-033.29", "85073003328"}));
}

// A label followed by a long run of blanks and no number (laid-out or OCR
// text) must not make the search give up and fail the scrub.
TEST(DetectNiss, LabelBeforeALongBlankRun) {
  for (const std::string& blanks : {std::string(100'000, ' '), std::string(100'000, '\n')}) {
    const std::string text = "NISS" + blanks + ":x\nRegistre national" + blanks + "(0)\nINSZ 85073003328";
    EXPECT_EQ(covered(text, ok(detect_niss(text))), (Texts{"85073003328", "85073003328"}));
  }
}

TEST(NissChecks, StructureFields) {
  struct Case {
    std::string_view digits;
    bool structure;
  };
  const Case cases[] = {
      {"85003003328", true},  {"85013003328", true},  {"85123003328", true},  {"85203003328", false},
      {"85213003328", true},  {"85323003328", true},  {"85333003328", false}, {"85403003328", false},
      {"85413003328", true},  {"85523003328", true},  {"85533003328", false}, {"85133003328", false},
      {"85073103328", true},  {"85073203328", false}, {"85073000028", false}, {"8507300332", false},
      {"850730033288", false}, {"8507300332x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_valid_niss_structure(c.digits), c.structure) << c.digits;
  EXPECT_TRUE(is_valid_niss_digits("85073003328"));
  EXPECT_FALSE(is_valid_niss_digits("85073003329"));
}

TEST(NissChecks, ExtractSkipsOnlyBlankHyphenAndFullStop) {
  EXPECT_EQ(extract_11_digits("85.07.30-033.28"), "85073003328");
  EXPECT_EQ(extract_11_digits("B5.O7.3l-|S3.2s"), "85073115325");
  EXPECT_EQ(extract_11_digits("85.07.30\xC2\xA0" "033.28"), std::nullopt);  // no-break space
  EXPECT_EQ(extract_11_digits("85\n07.30-033.28"), std::nullopt);
  EXPECT_EQ(extract_11_digits("85.07.30-033.2"), std::nullopt);
  EXPECT_EQ(extract_11_digits("85.07.30-033.288"), std::nullopt);
  EXPECT_EQ(extract_11_digits("85.07.30-033.2L"), std::nullopt);
}

}  // namespace
}  // namespace quorvel::core::pass1
