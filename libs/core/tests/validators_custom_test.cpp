// The configuration's custom rules and terms, and the fixed output order of
// the whole validator pass.

#include "validators_test_support.hpp"

#include <string>

namespace quorvel::core::pass1 {
namespace {

using testing::config_with;
using testing::detections;
using testing::found_in;
using testing::Found;
using testing::run_validators;
using enum EntityKind;

// All rules built here share one id and name, so the tests tell them apart only by list position
// and replacement.
packs::CustomRegexRule rule(std::string pattern, std::string label = "", bool enabled = true) {
  packs::CustomRegexRule r;
  r.rule_id = "r";
  r.rule_name = "rule";
  r.pattern = std::move(pattern);
  r.replacement_label = std::move(label);
  r.enabled = enabled;
  return r;
}

// The five rules leave three candidates, from the first, third and fifth. The unclosed parenthesis
// cannot compile, and that rule drops out without failing the pass or stopping the rules after it;
// the fourth is disabled. Labels are trimmed and put in brackets, and one that is empty or only
// blanks gives no replacement at all.
TEST(CustomRules, EnabledRulesInListOrderWithTheirReplacement) {
  auto config = config_with({});
  config.custom_regex = {rule(R"(PRJ-\d+)", "  PROJECT "), rule("(", "BROKEN"), rule(R"(PRJ-\d+)"),
                         rule(R"(PRJ-\d+)", "OFF", false), rule(R"(PRJ-\d+)", " \t ")};
  const std::string text = "see PRJ-42";
  const auto candidates = run_validators(text, config);
  // This has to be a fatal check, since the lines below index the first three elements.
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].replacement, "[PROJECT]");
  EXPECT_EQ(candidates[1].replacement, std::nullopt);
  EXPECT_EQ(candidates[2].replacement, std::nullopt);
  for (const RawCandidate& c : candidates) {
    EXPECT_EQ(text.substr(c.start, c.end - c.start), "PRJ-42");
    EXPECT_EQ(c.kind, OtherPii);
    EXPECT_EQ(c.risk, RiskTier::Indirect);
    EXPECT_EQ(c.source, SpanSource::Manual);
    EXPECT_FALSE(c.pinned);
  }
}

// Terms are literal text, not patterns: the dot in "a.b" does not match the x of "axb". They are
// trimmed before the length is judged, so " x\t" counts as one character and finds nothing, just
// like "x". The É case shows that case is ignored beyond ASCII too.
TEST(CustomRules, TermsAreWholeWordsInAnyCase) {
  struct Case {
    std::string term;
    std::string text;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"Dupont", "Dupont, DUPONT and dupont; not Dupontel", {"Dupont", "DUPONT", "dupont"}},
      {" a.b ", "a.b but not axb", {"a.b"}},
      {"x", "x marks", {}},
      {" x\t", "x marks", {}},
      {"Inc.", "Acme Inc. and Inc.x", {"Inc."}},  // found only where a word character follows
      {"Émile", "ÉMILE et émile", {"ÉMILE", "émile"}},
  };
  for (const Case& c : cases) {
    auto config = config_with({});
    config.custom_terms = {c.term};
    std::vector<Found> expected;
    for (const std::string& e : c.expected) expected.push_back({OtherPii, e});
    EXPECT_EQ(found_in(c.text, run_validators(c.text, config)), expected) << c.term;
  }
}

// The nested repeats can split a run of 64 letters in a number of ways that doubles with each
// letter, and the final "!" makes every split fail at the end anchor. The search therefore reaches
// its limit. The caller then gets an error naming the detector, not a list that silently lacks
// this rule's matches.
TEST(CustomRules, SearchLimitFailsThePass) {
  auto config = config_with({});
  config.custom_regex = {rule(R"((?:a+)+$)")};
  const std::string text = std::string(64, 'a') + "!";
  auto result = detect_pack_validators(text, config);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().detector, "custom_regex");
  EXPECT_EQ(result.error().message().find("aaaa"), std::string::npos);  // no searched text in the error
}

// The text holds the five items in exactly the reverse of the expected order, so sorting by
// position would fail this test. Code that needs candidates in text order has to sort them itself.
TEST(ValidatorPass, OutputFollowsTheStepTableNotTheText) {
  auto config = config_with({"email", "iban", "phone"});
  config.custom_regex = {rule(R"(PRJ-\d+)")};
  config.custom_terms = {"Peeters"};
  const std::string text = "Peeters PRJ-1 BE71 0961 2345 6769 +32 2 123 45 67 jan@example.be";
  EXPECT_EQ(found_in(text, run_validators(text, config)),
            (std::vector<Found>{{Email, "jan@example.be"},
                                {Phone, "+32 2 123 45 67"},
                                {Iban, "BE71 0961 2345 6769"},
                                {OtherPii, "PRJ-1"},
                                {OtherPii, "Peeters"}}));
}

// The e-mail check at the end shows that the universal keys really are switched on; without it, an
// empty configuration would pass the address checks just as well.
TEST(ValidatorPass, UniversalKeysLeaveNetworkStepsOff) {
  auto config = config_with({});
  for (std::string_view key : packs::universal_validator_keys()) config.enabled_validators.emplace(key);
  EXPECT_EQ(detections("server 10.0.0.1 and fe80::1", {}), std::vector<Found>{});
  EXPECT_EQ(found_in("server 10.0.0.1", run_validators("server 10.0.0.1", config)), std::vector<Found>{});
  EXPECT_EQ(found_in("mail jan@example.be", run_validators("mail jan@example.be", config)),
            (std::vector<Found>{{Email, "jan@example.be"}}));
}

TEST(ValidatorPass, EmptyTextAndNoKeysFindNothing) {
  EXPECT_EQ(detections("", {"email", "phone", "iban", "generic_headers"}), std::vector<Found>{});
}

}  // namespace
}  // namespace quorvel::core::pass1
