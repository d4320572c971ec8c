// European national identifiers: the country checks, the shared guards and
// the detector's order.

#include "pass1/eu_ids.hpp"

#include "validators_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::core::pass1 {
namespace {

using testing::config_with;

// (replacement, covered text) of every candidate, in order.
using Found = std::vector<std::pair<std::string, std::string>>;

Found found(std::string_view text, std::initializer_list<std::string_view> keys) {
  auto result = detect_eu_national_ids(text, config_with(keys));
  EXPECT_TRUE(result.has_value());
  Found out;
  if (!result) return out;
  for (const RawCandidate& c : *result) {
    out.emplace_back(c.replacement.value_or("?"), std::string(text.substr(c.start, c.end - c.start)));
  }
  return out;
}

struct CheckCase {
  bool (*check)(std::string_view) noexcept;
  std::string_view number;
  bool valid;
};

TEST(EuIdChecks, CheckDigitsAndDates) {
  const std::vector<CheckCase> cases = {
      // NIR: the key is 97 - N mod 97; Corsica counts as 19 (2A) and 18 (2B).
      {is_valid_fr_nir, "1 85 05 75 123 456 73", true},
      {is_valid_fr_nir, "1 85 05 75 123 456 74", false},
      {is_valid_fr_nir, "2 90 01 2A 123 456 62", true},
      {is_valid_fr_nir, "2 90 01 2a 123 456 62", true},
      {is_valid_fr_nir, "1 85 01 2B 123 456 93", true},
      {is_valid_fr_nir, "1 85 01 2C 123 456 93", false},
      {is_valid_fr_nir, "3 85 05 75 123 456 73", false},  // sex digit
      {is_valid_fr_nir, "1 85 00 75 123 456 73", false},  // month 0
      {is_valid_fr_nir, "295109912611193", true},
      // BSN: the eleven test with the last digit subtracted; nine zeros refused.
      {is_valid_nl_bsn, "111222333", true},
      {is_valid_nl_bsn, "1112.22.333", true},
      {is_valid_nl_bsn, "111222334", false},
      {is_valid_nl_bsn, "000000000", false},
      {is_valid_nl_bsn, "11122233", false},
      // Steuer-ID: one digit twice or three times (never three in a row), MOD 11,10.
      {is_valid_de_steuer_id, "86095742719", true},
      {is_valid_de_steuer_id, "86 095 742 719", true},
      {is_valid_de_steuer_id, "86095742718", false},
      {is_valid_de_steuer_id, "11234567890", true},
      {is_valid_de_steuer_id, "11213456783", true},
      {is_valid_de_steuer_id, "11123456786", false},  // three equal digits in a row
      {is_valid_de_steuer_id, "12345678903", false},  // no digit repeated
      {is_valid_de_steuer_id, "01234567890", false},
      // DNI / NIE: letter of n mod 23, X Y Z standing for 0 1 2.
      {is_valid_es_dni_nie, "12345678Z", true},
      {is_valid_es_dni_nie, "12345678-z", true},
      {is_valid_es_dni_nie, "12345678A", false},
      {is_valid_es_dni_nie, "X1234567L", true},
      {is_valid_es_dni_nie, "Y-1234567-X", true},
      {is_valid_es_dni_nie, "Z1234567L", false},
      // Codice fiscale, in either case.
      {is_valid_it_cf, "RSSMRA85T10A562S", true},
      {is_valid_it_cf, "rssmra85t10a562s", true},
      {is_valid_it_cf, "RSSMRA85T10A562T", false},
      {is_valid_it_cf, "RSSMRA85T10A562", false},
      // PESEL: the month code sets the century; the date must exist.
      {is_valid_pl_pesel, "44051401359", true},
      {is_valid_pl_pesel, "44051401358", false},
      {is_valid_pl_pesel, "85822812347", true},   // 1885-02-28
      {is_valid_pl_pesel, "85823012340", false},  // 30 February 1885
      {is_valid_pl_pesel, "88822912345", true},   // 1888 is a leap year
      {is_valid_pl_pesel, "00022912343", false},  // 1900 is not
      {is_valid_pl_pesel, "04222912347", true},   // 2004-02-29
      {is_valid_pl_pesel, "85130112340", false},  // month code 13
      // NIF: first digit or two-digit prefix, then mod 11.
      {is_valid_pt_nif, "123456789", true},
      {is_valid_pt_nif, "123 456 789", true},
      {is_valid_pt_nif, "123456788", false},
      {is_valid_pt_nif, "451234561", true},
      {is_valid_pt_nif, "412345676", false},  // prefix 41
      // Rodné číslo: nine digits before 1954, ten with mod 11.
      {is_valid_cz_rc, "7103192745", true},
      {is_valid_cz_rc, "710319/2745", true},
      {is_valid_cz_rc, "7103192746", false},
      {is_valid_cz_rc, "7153192101", true},  // women: month + 50
      {is_valid_cz_rc, "7103192790", true},  // first nine leave 10: last digit 0
      {is_valid_cz_rc, "7103192791", false},
      {is_valid_cz_rc, "530101/123", true},
      {is_valid_cz_rc, "540101/123", false},  // nine digits only before 1954
      {is_valid_cz_rc, "500101/000", false},
      {is_valid_cz_rc, "7113192745", false},  // month code 13
      // Personnummer: date, co-ordination day, Luhn over the last ten.
      {is_valid_se_pnr, "880320-0016", true},
      {is_valid_se_pnr, "8803200016", true},
      {is_valid_se_pnr, "8803200017", false},
      {is_valid_se_pnr, "196408233234", true},
      {is_valid_se_pnr, "8803800013", true},     // day 80: co-ordination number
      {is_valid_se_pnr, "179912311231", false},  // before 1800
      {is_valid_se_pnr, "210001011238", false},  // after 2099
      {is_valid_se_pnr, "180001011238", true},
      {is_valid_se_pnr, "209912311231", true},
      // CNP: century from the first digit, county 1-52 or 70, serial not 000.
      {is_valid_ro_cnp, "1630615123457", true},
      {is_valid_ro_cnp, "1630615123458", false},
      {is_valid_ro_cnp, "1630615701237", true},
      {is_valid_ro_cnp, "1630615521232", true},
      {is_valid_ro_cnp, "1630615531231", false},
      {is_valid_ro_cnp, "1630615400004", false},
      {is_valid_ro_cnp, "7040229401236", true},   // a resident born 2004-02-29
      {is_valid_ro_cnp, "7010229401231", false},  // 29 February in neither 1901 nor 2001
  };
  for (const CheckCase& c : cases) EXPECT_EQ(c.check(c.number), c.valid) << c.number;
}

TEST(EuIdGuards, NonAlphanumericBoundaries) {
  const std::string text = "x123 é123é";
  EXPECT_FALSE(has_non_alnum_boundaries(text, 1, 4));  // 'x' before
  EXPECT_TRUE(has_non_alnum_boundaries(text, 7, 10));  // letters outside ASCII are separators
  EXPECT_TRUE(has_non_alnum_boundaries("123", 0, 3));
  EXPECT_FALSE(has_non_alnum_boundaries("1234", 0, 3));
}

TEST(EuIdGuards, PhoneOrIbanBeforeTheNumber) {
  struct Case {
    std::string before;
    bool preceded;
  };
  const std::vector<Case> cases = {
      {"call +", true},
      {"Tel.: +32 ", true},
      {"GSM 0032 ", true},
      {"phone: ", true},
      {"at the hotel ", true},  // the word needs no boundary before it
      {"ref 1002 ", true},      // 00, up to four digits and separators
      {"IBAN BE71 0961 ", true},
      {"account BE71 ", true},
      {"see ", false},
      {"Tel.: +32\n", false},  // only the number's own line counts
      {"BE71 0961 2345 6769 1234 5678 9012 3456 ", false},  // more than six groups after the opening
      {"", false},
  };
  for (const Case& c : cases) {
    const std::string text = c.before + "123456789";
    auto preceded = is_preceded_by_phone_or_iban(text, c.before.size());
    ASSERT_TRUE(preceded.has_value());
    EXPECT_EQ(*preceded, c.preceded) << '"' << c.before << '"';
  }
  // The tail is the last 41 characters of the line.
  const std::string far = "Tel. +32" + std::string(40, ' ') + "x ";
  EXPECT_FALSE(*is_preceded_by_phone_or_iban(far + "123", far.size()));
}

TEST(EuIdGuards, ContextWordsBeforeTheNumber) {
  constexpr std::array<std::string_view, 2> kWords = {"rodne cislo", "rc"};
  struct Case {
    std::string before;
    bool found;
  };
  const std::vector<Case> cases = {
      {"Rodné číslo: ", true},  // folded to "rodne cislo"
      {"RC ", true},
      {"arc ", false},   // inside a word
      {"rcx ", false},
      {"arc, rc: ", true},  // a later occurrence still counts
      {"rc\n\n", false},    // a blank line cuts the context
      {"rc\nnext line ", true},
      {"rc " + std::string(46, '-'), false},  // more than 48 characters back
      {"rc " + std::string(45, '-'), true},
  };
  for (const Case& c : cases) {
    const std::string text = c.before + "7103192745";
    EXPECT_EQ(has_context_before(text, c.before.size(), kWords), c.found) << '"' << c.before << '"';
  }
}

TEST(EuNationalIds, ContextWordsGateTheNumericForms) {
  const std::vector<std::pair<std::string, Found>> cases = {
      {"BSN: 111222333", {{"[BSN]", "111222333"}}},
      {"ref 111222333", {}},
      {"bsnx 111222333", {}},
      {"BSN:\n\n111222333", {}},
      {"Número fiscal 123456789", {{"[NIF]", "123456789"}}},
      {"Rodné číslo 7103192745", {{"[RODNE_CISLO]", "7103192745"}}},
      {"code 7103192745", {}},
      {"born 710319/2745", {{"[RODNE_CISLO]", "710319/2745"}}},  // the slash form needs no word
      {"Tel. +32 710319/2745", {{"[RODNE_CISLO]", "710319/2745"}}},  // nor the phone guard
      {"pnr 8803200016", {{"[PERSONNUMMER]", "8803200016"}}},
      {"id 8803200016", {}},
      {"id 880320-0016", {{"[PERSONNUMMER]", "880320-0016"}}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(found(text, {"nl_bsn", "pt_nif", "cz_rc", "se_pnr"}), expected) << text;
  }
}

TEST(EuNationalIds, GuardsDropNumbersAfterPhonesIbansAndLetters) {
  const std::vector<std::pair<std::string, Found>> cases = {
      {"PESEL 44051401359", {{"[PESEL]", "44051401359"}}},
      {"+44051401359", {}},
      {"Tel. +32 44051401359", {}},
      {"GSM 0032 44051401359", {}},
      {"BE71 0961 44051401359", {}},
      {"Tel. +32\n44051401359", {{"[PESEL]", "44051401359"}}},
      {"x44051401359", {}},
      {"44051401359€", {{"[PESEL]", "44051401359"}}},
      {"440514013591", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(found(text, {"pl_pesel"}), expected) << text;
}

TEST(EuNationalIds, RowsRunInTableOrderEachOnlyWithItsKey) {
  const std::string text =
      "CNP 1630615123457, CF rssmra85t10a562s, DNI X-1234567-L, NIR 2 90 01 2A 123 456 62, id 11234567890";
  // 11234567890 is a Steuer-ID but no PESEL (day 45).
  EXPECT_EQ(found(text, {"fr_nir", "nl_bsn", "de_steuer_id", "es_dni_nie", "it_cf", "pl_pesel", "pt_nif", "cz_rc", "se_pnr", "ro_cnp"}),
            (Found{{"[NIR]", "2 90 01 2A 123 456 62"},
                   {"[STEUER_ID]", "11234567890"},
                   {"[DNI_NIE]", "X-1234567-L"},
                   {"[CODICE_FISCALE]", "rssmra85t10a562s"},
                   {"[CNP]", "1630615123457"}}));
  EXPECT_EQ(found(text, {"ro_cnp"}), (Found{{"[CNP]", "1630615123457"}}));
  EXPECT_EQ(found(text, {}), Found{});
}

TEST(EuNationalIds, OneNumberCanPassTwoRows) {
  // A Steuer-ID that is also a PESEL of 1986-02-12.
  std::string number;
  for (int rest = 0; rest < 100000 && number.empty(); ++rest) {
    const std::string s = "860212" + std::to_string(100000 + rest).substr(1);
    if (is_valid_pl_pesel(s) && is_valid_de_steuer_id(s)) number = s;
  }
  ASSERT_FALSE(number.empty());
  EXPECT_EQ(found("Nr. " + number, {"pl_pesel", "de_steuer_id"}),
            (Found{{"[STEUER_ID]", number}, {"[PESEL]", number}}));
}

TEST(EuNationalIds, CandidatesAreDirectNationalNumbers) {
  const std::string text = "PESEL 44051401359";
  auto result = detect_eu_national_ids(text, config_with({"pl_pesel"}));
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->size(), 1u);
  const RawCandidate& c = result->front();
  EXPECT_EQ(c.kind, EntityKind::Niss);
  EXPECT_EQ(c.risk, RiskTier::Direct);
  EXPECT_EQ(c.source, SpanSource::Pass1);
  EXPECT_EQ(c.confidence, 1.0f);
  EXPECT_FALSE(c.pinned);
  EXPECT_FALSE(c.label.has_value());
  EXPECT_EQ(c.replacement, "[PESEL]");
  EXPECT_EQ(c.start, 6u);
  EXPECT_EQ(c.end, text.size());
}

}  // namespace
}  // namespace quorvel::core::pass1

namespace quorvel::core::pass1 {
namespace {

// Every resolved pack holds the national-identifier keys, so the rule pass
// finds these numbers whatever the domain; the school fields only with the
// school pack.
TEST(NationalIdsInThePass, EveryPackRunsThemTheSchoolPackAddsItsFields) {
  const std::string text = "PESEL 44051401359, ITIN 912-70-1234\nStudent: Emma Dupont | Class: 3B\n";
  const auto registry = packs::PackRegistry::builtin();
  for (std::string_view pack : {"medical", "school"}) {
    auto config = registry.resolve_merged(pack);
    ASSERT_TRUE(config.has_value()) << pack;
    auto found = run_pass1(text, ScrubOptions{.pack = *config, .reference_date = {2024, 5, 2}});
    ASSERT_TRUE(found.has_value()) << pack;
    std::vector<std::string> replacements;
    bool student = false;
    for (const RawCandidate& c : *found) {
      if (c.replacement) replacements.push_back(*c.replacement);
      student = student || c.kind == EntityKind::StudentName;
    }
    EXPECT_NE(std::find(replacements.begin(), replacements.end(), "[PESEL]"), replacements.end()) << pack;
    EXPECT_NE(std::find(replacements.begin(), replacements.end(), "[ITIN]"), replacements.end()) << pack;
    EXPECT_EQ(student, pack == "school") << pack;
  }
}

}  // namespace
}  // namespace quorvel::core::pass1
