#include "pass1/riziv.hpp"

#include "pass1_test_support.hpp"

namespace quorvel::core::pass1 {
namespace {

using testing::covered;
using testing::ok;
using testing::Texts;

TEST(DetectRiziv, DelimitedNumbersAreCheckedLabelledOnesAreNot) {
  struct Case {
    std::string_view text;
    Texts expected;
  };
  const Case cases[] = {
      {"Dr X 1-23456-25-001.", {"1-23456-25-001"}},
      {"1/23456/25/001", {"1/23456/25/001"}},
      {"1.23456.25.001", {"1.23456.25.001"}},
      {"1-23456/25.001", {"1-23456/25.001"}},  // mixed separators
      {"1-23456-26-001", {}},                  // wrong check
      {"INAMI 1-23456-26-001", {"1-23456-26-001"}},
      {"1 23456 25 001", {}},
      {"RIZIV: 1 23456 25 001", {"1 23456 25 001"}},
      {"N°INAMI 12345626001", {"12345626001"}},
      {"n° inami : 1-23456-26-001", {"1-23456-26-001"}},
      {"RIZIV-nr. 1-23456-25-001", {"1-23456-25-001", "1-23456-25-001"}},  // one from each pass
      {"0-23456-25-001", {}},
      {"RIZIV 0-23456-25-001", {}},
      {"1--23456-25-001", {}},
      // Arabic-Indic digits satisfy \d but never the ASCII checks.
      {"RIZIV \xD9\xA1-\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6-\xD9\xA2\xD9\xA5-\xD9\xA0\xD9\xA0\xD9\xA1", {}},
      {"1-\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6-25-001", {}},
  };
  for (const Case& c : cases) {
    const auto found = ok(detect_riziv(c.text));
    EXPECT_EQ(covered(c.text, found), c.expected) << c.text;
    for (const RawCandidate& r : found) EXPECT_EQ(r.kind, EntityKind::Riziv);
  }
}

// A label followed by a long run of blanks and no number (laid-out or OCR
// text) must not make the search give up and fail the scrub.
TEST(DetectRiziv, LabelBeforeALongBlankRun) {
  for (const std::string& blanks : {std::string(100'000, ' '), std::string(100'000, '\n')}) {
    const std::string text = "RIZIV" + blanks + ":x\nINAMI" + blanks + "(0)\nRIZIV: 1 23456 25 001";
    EXPECT_EQ(covered(text, ok(detect_riziv(text))), Texts{"1 23456 25 001"});
  }
}

TEST(RizivChecks, CheckDigitsOverTheFirstSixDigits) {
  EXPECT_TRUE(is_valid_riziv_digits("12345625001"));
  EXPECT_TRUE(is_valid_riziv_digits("12345625999"));  // qualification not checked
  EXPECT_FALSE(is_valid_riziv_digits("12345626001"));
  EXPECT_TRUE(is_valid_riziv_digits("00009797001"));  // multiple of 97 passes with 97
  EXPECT_FALSE(is_valid_riziv_digits("00009700001"));
  EXPECT_FALSE(is_valid_riziv_digits("1234562500"));
  EXPECT_FALSE(is_valid_riziv_digits("1234562500a"));
}

}  // namespace
}  // namespace quorvel::core::pass1
