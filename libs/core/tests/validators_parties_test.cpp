// Labelled party lines: names, parties, counsel, judges, account holders.

#include "validators_test_support.hpp"

#include <string>

namespace quorvel::core::pass1 {
namespace {

using testing::expect_detections;
using enum EntityKind;

TEST(PartyHeaders, LabelAtLineStartValueToLineEnd) {
  expect_detections({
      {"legal_headers", "Plaintiff: Jane Doe", {{Party, "Jane Doe"}}},
      {"legal_headers", "Opposing Counsel: Mr. Smith\nJudge:\nHon. A. Peeters",
       {{OpposingCounsel, "Mr. Smith"}, {Judge, "Hon. A. Peeters"}}},
      {"generic_headers", "Name: J", {}},
      {"generic_headers", "Name: Jo", {{PersonName, "Jo"}}},
      {"generic_headers", "Name:  J", {}},  // a space padding the value to two characters
      {"generic_headers", "Name: Jo  ", {{PersonName, "Jo  "}}},
      {"generic_headers", " Name: Jo", {}},
      {"generic_headers", "The Name: Jo", {}},
      {"generic_headers", "NAME: Jo\nname: Al\nUsername: jdoe\nSubject: re: the meeting",
       {{PersonName, "Jo"}, {PersonName, "Al"}, {PersonName, "jdoe"}, {PersonName, "re: the meeting"}}},
      {"generic_headers", "Client: Jane Doe | Age: 44", {}},
      {"generic_headers", "Name: " + std::string(64, 'a'), {{PersonName, std::string(64, 'a')}}},
      {"generic_headers", "Name: " + std::string(65, 'a'), {}},
      {"legal_headers", "Judge: " + std::string(80, 'a'), {{Judge, std::string(80, 'a')}}},
      {"legal_headers", "Judge: " + std::string(81, 'a'), {}},
      {"finance_headers",
       "Account Holder: ACME NV\nBeneficiary: J. Janssens\nVendor: Globex\nTaxpayer: K. Claes",
       {{AccountHolder, "ACME NV"}, {Beneficiary, "J. Janssens"}, {Counterparty, "Globex"}, {TaxEntity, "K. Claes"}}},
  });
}

TEST(PartyHeaders, CarriageReturnBelongsToTheLineEnd) {
  expect_detections({
      {"generic_headers", "Name: Jane Doe\r\nAge: 44\r\n", {{PersonName, "Jane Doe"}}},
      {"generic_headers", "Name: Jane Doe\r", {{PersonName, "Jane Doe"}}},
      {"legal_headers", "Kläger: Max Muster\r\nBeklagter: Erika Muster\r\n",
       {{Party, "Max Muster"}, {Party, "Erika Muster"}}},
      {"generic_headers", "Name: Jane\rDoe", {}},  // a CR inside a line is no line end
  });
}

// Laid-out text can put a long run of blanks after a label. Such a line must
// cost the search a pass over the run, not hit the engine's limits and fail
// the scrub; and the value may still borrow a blank to reach two characters
// (a single two-byte letter then stays a value).
TEST(PartyHeaders, LongBlankRunsAfterALabel) {
  const std::string blanks(200'000, ' ');
  expect_detections({
      {"generic_headers", "Name:" + blanks + "| x\nName: Jo", {{PersonName, "Jo"}}},
      {"legal_headers", "Judge:" + blanks + "|\nJudge: Al", {{Judge, "Al"}}},
      {"generic_headers", "Nom: \u00e9", {{PersonName, " \u00e9"}}},
      {"generic_headers", "Nom:\u00e9", {}},
  });
}

TEST(PartyHeaders, CandidatesArePinnedWithTheDefaultRisk) {
  const std::string text = "Plaintiff: Jane Doe";
  const auto candidates = testing::run_validators(text, testing::config_with({"legal_headers"}));
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_TRUE(candidates[0].pinned);
  EXPECT_EQ(candidates[0].risk, default_risk(Party));
  EXPECT_EQ(candidates[0].source, SpanSource::Pass1);
}

}  // namespace
}  // namespace quorvel::core::pass1
