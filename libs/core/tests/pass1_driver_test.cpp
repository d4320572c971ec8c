/*
 * Tests of run_pass1 as a whole: which detectors run, in which order, and how the pack and the
 * options steer them. Several cases scan one shared letter under a be-gp pack cut down to four
 * steps and compare only the sequence of kinds. Later cases feed malformed bytes and very long
 * lines, and the last one drives scan_all directly to see how an engine limit is reported.
 */
#include <quorvel/core/pass1.hpp>

#include "pass1/regex_scan.hpp"
#include "pass1_test_support.hpp"

#include <algorithm>
#include <set>

namespace quorvel::core::pass1 {
namespace {

using testing::ok;

// Built on the first call and then shared; a test that needs a variant copies it, as
// four_steps_without does, so no test changes the pack of another.
const packs::MergedPackConfig& begp() {
  static const packs::MergedPackConfig config = default_medical_begp_pack();
  return config;
}

// An empty pack stands for the default configuration. The reference date is fixed, so relative
// dates come out the same on whatever day the tests run.
ScrubOptions options_with(std::optional<packs::MergedPackConfig> pack,
                          ClinicalDateMode mode = ClinicalDateMode::MonthYear) {
  return ScrubOptions{.pack = std::move(pack), .reference_date = {2024, 5, 2}, .clinical_date_mode = mode};
}

// be-gp with only the keys of the NISS, RIZIV, identifier and date steps, so
// that the address, header and pack-validator steps stay silent and these
// tests see exactly those four detectors.
packs::MergedPackConfig four_steps_without(std::initializer_list<std::string_view> removed) {
  packs::MergedPackConfig config = begp();
  config.enabled_validators = {"be_niss", "be_riziv", "be_iban", "clinical_dates"};
  for (std::string_view key : removed) config.enabled_validators.erase(std::string(key));
  return config;
}

// The birth date stands before the RIZIV number and the phone before the IBAN, the reverse of the
// detector order, so results sorted by position would fail the order tests.
const std::string kLetter =
    "Patient NISS 85.07.30-033.28, n\xC3\xA9 le 03/05/1990.\n"
    "Dr. Peeters, RIZIV 1-23456-25-001, tel 0475 12 34 56, IBAN BE53 1234 5678 9012.\n"
    "Consultation du 12/04/2024.\n";

std::vector<EntityKind> kinds_of(const std::vector<RawCandidate>& found) {
  std::vector<EntityKind> out;
  for (const RawCandidate& c : found) out.push_back(c.kind);
  return out;
}

TEST(RunPass1, EmptyTextGivesNothing) { EXPECT_TRUE(ok(run_pass1("", options_with(begp()))).empty()); }

// NISS and RIZIV appear twice because a labelled number with separators is matched by two passes
// of its detector, and the driver keeps both candidates.
TEST(RunPass1, DetectorsRunInFixedOrder) {
  EXPECT_EQ(kinds_of(ok(run_pass1(kLetter, options_with(four_steps_without({}))))),
            (std::vector<EntityKind>{EntityKind::Niss, EntityKind::Niss, EntityKind::Riziv, EntityKind::Riziv,
                                     EntityKind::Iban, EntityKind::Phone, EntityKind::DobAge,
                                     EntityKind::ClinicalDate}));
}

TEST(RunPass1, PackValidatorsRunLast) {
  packs::MergedPackConfig config = four_steps_without({});
  config.enabled_validators.insert("iban");  // the validator pass reports the IBAN again
  // The second IBAN stays at the end: the driver neither merges duplicates nor sorts them next to
  // each other.
  EXPECT_EQ(kinds_of(ok(run_pass1(kLetter, options_with(config)))),
            (std::vector<EntityKind>{EntityKind::Niss, EntityKind::Niss, EntityKind::Riziv, EntityKind::Riziv,
                                     EntityKind::Iban, EntityKind::Phone, EntityKind::DobAge, EntityKind::ClinicalDate,
                                     EntityKind::Iban}));
}

TEST(RunPass1, WithoutPackBehavesLikeTheMedicalBeGpConfiguration) {
  EXPECT_EQ(ok(run_pass1(kLetter, options_with(std::nullopt))), ok(run_pass1(kLetter, options_with(begp()))));
  EXPECT_EQ(begp().pack_id, "medical");
  EXPECT_EQ(begp().preset_id, "be-gp");
}

TEST(RunPass1, GatesFollowTheValidatorKeys) {
  struct Case {
    std::initializer_list<std::string_view> removed;
    std::vector<EntityKind> absent;
  };
  const Case cases[] = {
      {{"be_iban"}, {EntityKind::Iban, EntityKind::Phone, EntityKind::Email}},
      {{"be_niss"}, {EntityKind::Niss}},
      {{"be_riziv"}, {EntityKind::Riziv}},
      {{"clinical_dates"}, {EntityKind::DobAge, EntityKind::ClinicalDate}},
  };
  const auto all = kinds_of(ok(run_pass1(kLetter, options_with(four_steps_without({})))));
  for (const Case& c : cases) {
    const auto kinds = kinds_of(ok(run_pass1(kLetter, options_with(four_steps_without(c.removed)))));
    std::vector<EntityKind> expected;
    // Removing a key may take out only its own kinds; the rest has to keep its order and its
    // duplicates. The key be_iban gates the whole identifier step, so the phone goes with the
    // IBAN.
    std::copy_if(all.begin(), all.end(), std::back_inserter(expected), [&](EntityKind k) {
      return std::find(c.absent.begin(), c.absent.end(), k) == c.absent.end();
    });
    EXPECT_EQ(kinds, expected) << *c.removed.begin();
  }
}

TEST(RunPass1, AddressAndHeaderStepsFollowTheirKeys) {
  const std::string text = "Dr. Jean Dupont, 1000 Bruxelles";
  const auto count = [&](std::set<std::string, std::less<>> keys, EntityKind kind) {
    packs::MergedPackConfig config = begp();
    config.enabled_validators = std::move(keys);
    const auto kinds = kinds_of(ok(run_pass1(text, options_with(config))));
    return std::count(kinds.begin(), kinds.end(), kind);
  };
  // Either header key runs the header step, both keys run it once.
  EXPECT_EQ(count({"be_medical_headers"}, EntityKind::DoctorName), 1);
  EXPECT_EQ(count({"medical_headers"}, EntityKind::DoctorName), 1);
  EXPECT_EQ(count({"be_medical_headers", "medical_headers"}, EntityKind::DoctorName), 1);
  EXPECT_EQ(count({"be_address"}, EntityKind::DoctorName), 0);
  EXPECT_EQ(count({"be_address"}, EntityKind::Municipality), 1);
  EXPECT_EQ(count({"be_medical_headers"}, EntityKind::Municipality), 0);
}

TEST(RunPass1, DateModeComesFromTheOptions) {
  const auto found =
      ok(run_pass1("Consultation du 11/04/2024.", options_with(four_steps_without({}), ClinicalDateMode::Relative)));
  ASSERT_EQ(found.size(), 1u);
  // From 11 April to 2 May is 21 days, hence three weeks back; the day is read before the month.
  EXPECT_EQ(found[0].replacement, "[DATE: -3w]");
}

TEST(RunPass1, HugeAndHostileInputNeverFails) {
  // One line of megabytes mixing scripts, look-alike digits and separator runs.
  std::string text;
  while (text.size() < (1u << 20)) {
    text += "85.O7.3O-O33.28 \xD9\xA1\xD9\xA2-\xD9\xA3 ----.... 0475 12 34 56 ddn12/03/1950 \xE4\xB8\xAD\xE6\x96\x87 \xFF\xC3 ";
  }
  // Adds 600,000 bytes in three single-character runs, still without a line break: long runs are
  // what drives backtracking patterns into engine limits.
  text += std::string(200000, '-') + std::string(200000, '7') + std::string(200000, ' ');
  const auto found = run_pass1(text, options_with(begp()));
  ASSERT_TRUE(found.has_value()) << found.error().message();
  EXPECT_FALSE(found->empty());
  for (const RawCandidate& c : *found) EXPECT_LE(c.end, text.size());
}

TEST(RunPass1, StrayBytesDoNotHideNeighbouringIdentifiers) {
  // The literal is split because a hex escape takes in as many hex digits as follow it. The strays
  // differ: FF never occurs in UTF-8, C3 lacks its continuation byte and 80 lacks its lead byte.
  const std::string text = "NISS\xFF" "85.07.30-033.28\xC3 tel\x80" "0475 12 34 56";
  const auto found = ok(run_pass1(text, options_with(begp())));
  std::vector<std::string> covered = testing::covered(text, found);
  EXPECT_NE(std::find(covered.begin(), covered.end(), "85.07.30-033.28"), covered.end());
  EXPECT_NE(std::find(covered.begin(), covered.end(), "0475 12 34 56"), covered.end());
}

TEST(RegexScan, EngineLimitsAreErrorsNamingTheDetectorButNoText) {
  const auto re = text::Regex::compile_user("(a+)+$");
  ASSERT_TRUE(re.has_value());
  // The nested plus can split 4000 letters in exponentially many ways, and the characters after
  // them defeat the end anchor, so the engine gives up. The digits are there to prove that the
  // message leaves the scanned text out.
  const std::string secret = std::string(4000, 'a') + "85073003328!";
  const text::Subject subject(secret);
  auto scanned = scan_all(*re, subject, "niss");
  ASSERT_FALSE(scanned.has_value());
  const std::string message = scanned.error().message();
  EXPECT_TRUE(message.starts_with("rule-based detection failed (niss)")) << message;
  EXPECT_EQ(message.find("85073003328"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::core::pass1
