// North-American identifiers: the checks, the line-context and mask guards
// and the families' spans.

#include "pass1/na_ids.hpp"

#include "validators_test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::core::pass1 {
namespace {

using testing::config_with;
using enum EntityKind;

// One reported identifier as the tables spell it: token, covered text, kind. Equality compares all
// three. Rows fill the fields by position, and the first two are both strings, so swapping them
// here would still compile.
struct Found {
  std::string replacement;
  std::string text;
  EntityKind kind;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.replacement << " \"" << f.text << "\" " << entity_kind_name(f.kind);
  }
};

// Runs the detector with a configuration built from one family key and turns byte offsets back
// into the text they cover. Candidates keep the detector's order, and the vector comparison in the
// tables depends on it.
std::vector<Found> found(std::string_view text, std::string_view key) {
  auto result = detect_na_ids(text, config_with({key}));
  EXPECT_TRUE(result.has_value());
  std::vector<Found> out;
  // Reading a failed result would be undefined. The expectation above has already failed the test
  // by then, so a row that expects no candidates cannot hide the error.
  if (!result) return out;
  for (const RawCandidate& c : *result) {
    // The end offset is exclusive. A candidate without a replacement shows as "?", which equals
    // none of the expected tokens.
    out.push_back({c.replacement.value_or("?"), std::string(text.substr(c.start, c.end - c.start)), c.kind});
  }
  return out;
}

struct Case {
  std::string_view key;
  std::string text;
  std::vector<Found> expected;
};

void expect_found(const std::vector<Case>& cases) {
  // EXPECT rather than ASSERT: a wrong row is reported with its key and text, and the rows after
  // it still run.
  for (const Case& c : cases) EXPECT_EQ(found(c.text, c.key), c.expected) << c.key << ": " << c.text;
}

struct CheckCase {
  // noexcept is part of the pointer type, so a check that loses it no longer compiles in this
  // table.
  bool (*check)(std::string_view) noexcept;
  std::string_view span;
  bool valid;
};

TEST(NaIdChecks, ChecksumsAndFormats) {
  // Routing digits are weighted 3, 7, 1 in turn and the sum must divide by ten: 011000015 gives 7
  // + 1 + 7 + 5 = 20, 011000016 gives 21. 151000001 and 331000009 both sum to 40, so it is the
  // prefix that rejects them. For 9876 543 218, the eight digits after the 9, weighted 2, 4, 8, 5,
  // 10, 9, 7, 3, sum to 201; that leaves 3 modulo 11, and 11 - 3 = 8 is the check digit.
  const std::vector<CheckCase> cases = {
      {is_valid_us_aba_routing, "011000015", true},
      {is_valid_us_aba_routing, "021000021", true},
      {is_valid_us_aba_routing, "011000016", false},
      {is_valid_us_aba_routing, "000000000", false},
      {is_valid_us_aba_routing, "801000005", true},
      {is_valid_us_aba_routing, "151000001", false},  // prefixes 13-20 and 33-60 are not Federal Reserve districts
      {is_valid_us_aba_routing, "331000009", false},
      {is_valid_us_aba_routing, "01100001", false},
      {is_valid_us_itin, "912-70-1234", true},
      {is_valid_us_itin, "912 94 1234", true},
      {is_valid_us_itin, "912-93-1234", false},
      {is_valid_us_itin, "912-49-1234", false},
      {is_valid_us_itin, "912-70-0000", false},
      {is_valid_us_itin, "812701234", false},
      {is_valid_us_mbi, "1EG4-TE5-MK73", true},
      {is_valid_us_mbi, "1eg4te5mk73", true},
      {is_valid_us_mbi, "1EG4-TE5-MK7", false},
      {is_valid_us_mbi, "0EG4-TE5-MK73", false},
      {is_valid_us_mbi, "1SG4-TE5-MK73", false},  // S is no MBI letter
      {is_valid_ca_ramq, "ABCD 8512 2512", true},
      {is_valid_ca_ramq, "abcd85622512", true},    // month + 50: a woman's number
      {is_valid_ca_ramq, "ABCD 8502 3012", false},  // 30 February in either century
      {is_valid_ca_ramq, "ABCD 0002 2912", true},   // 29 February 2000
      {is_valid_ca_ramq, "ABCD 8513 2512", false},
      {is_valid_ca_bc_phn, "9123456780", true},
      {is_valid_ca_bc_phn, "9876 543 218", true},
      {is_valid_ca_bc_phn, "9876543217", false},
      {is_valid_ca_bc_phn, "9333333330", false},  // remainder 1: no check digit fits
      {is_valid_ca_bc_phn, "9333333339", false},
      {is_valid_ca_bc_phn, "8123456780", false},
      {is_valid_na_gov_id_token, "D123-4567", true},
      {is_valid_na_gov_id_token, "ABCDEFG", false},
      {is_valid_na_gov_id_token, "A1234567890123456", false},
      {is_valid_na_gov_id_token, "A1234", false},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(c.check(c.span), c.valid) << c.span;
}

TEST(NaIdGuards, LineContextBeforeTheNumber) {
  // The words are lower case while the rows write "Routing" and "ABA", so the lookup has to ignore
  // case.
  constexpr std::array<std::string_view, 2> kWords = {"routing", "aba"};
  struct LineCase {
    std::string before;
    std::size_t window;
    bool found;
  };
  // The window counts bytes back from the number. "Routing: " is 9 bytes, so with 55 dots the
  // number starts at 64 and the window reaches the whole word; with 60 dots it starts at 69 and
  // the window opens at byte 5, inside the word.
  const std::vector<LineCase> cases = {
      {"Routing: ", 64, true},
      {"ABA routing number ", 64, true},
      {"Routing:\nref ", 64, false},     // the number's own line has other text
      {"Routing:\n", 64, true},          // nothing before it on its line: the line above counts
      {"Routing:\n\n \t\n  ", 64, true},  // blank lines between label and number do not cut
      {"Routing: " + std::string(60, '.'), 64, false},
      {"Routing: " + std::string(55, '.'), 64, true},
      {"  ", 64, false},
      {"", 64, false},
      {"tabular ", 64, false},  // the word inside another word
  };
  for (const LineCase& c : cases) {
    // The length of the prefix is the offset of the first digit, so the number itself is never
    // part of the context.
    const std::string text = c.before + "011000015";
    EXPECT_EQ(has_line_context_before(text, c.before.size(), kWords, c.window), c.found) << '"' << c.before << '"';
  }
}

TEST(NaIdGuards, MaskCharacterBeforeTheNumber) {
  // In UTF-8 the middle dot takes two bytes and the two bullets three, so the guard has to
  // recognise a whole character before the offset, not a single byte.
  for (std::string_view mask : {"*", "X", "x", "·", "•", "●"}) {
    const std::string text = std::string(mask) + "1234";
    EXPECT_TRUE(is_preceded_by_mask_char(text, mask.size())) << mask;
  }
  // At offset 0 there is no character to look back at, and the answer is false.
  EXPECT_FALSE(is_preceded_by_mask_char("1234", 0));
  EXPECT_FALSE(is_preceded_by_mask_char("-1234", 1));
}

TEST(NaIds, BankNumbers) {
  // The rows expect kind Iban throughout, so the token is what tells the families apart. A
  // transit, institution and account written out in words give three candidates in text order,
  // whichever label comes first, and one bad part (institution 000) or a line break drops all
  // three. An account label does not rescue a date, a phone number, or a run of 5 or 18 digits.
  expect_found({
      {"us_aba_routing", "Routing number: 011000015", {{"[ABA_ROUTING]", "011000015", Iban}}},
      {"us_aba_routing", "ABA\n   011000015", {{"[ABA_ROUTING]", "011000015", Iban}}},
      {"us_aba_routing", "ABA\nref 011000015", {}},
      {"us_aba_routing", "number 011000015", {}},
      {"us_aba_routing", "Routing *011000015 or •011000015", {}},
      {"us_aba_routing", "Routing 151000001", {}},
      {"us_aba_routing", "Routing tel +1 011000015", {}},
      {"ca_eft_bank", "Void cheque: 12345-003-1234567", {{"[CA_EFT]", "12345-003-1234567", Iban}}},
      {"ca_eft_bank", "Void cheque: 12345-000-1234567", {}},
      {"ca_eft_bank", "ref 12345-003-1234567", {}},
      {"ca_eft_bank", "Transit 12345, institution 003, account 1234567",
       {{"[CA_EFT]", "12345", Iban}, {"[CA_EFT]", "003", Iban}, {"[CA_EFT]", "1234567", Iban}}},
      {"ca_eft_bank", "Institution no. 003 transit # 12345 compte 123456789",
       {{"[CA_EFT]", "003", Iban}, {"[CA_EFT]", "12345", Iban}, {"[CA_EFT]", "123456789", Iban}}},
      {"ca_eft_bank", "Transit 12345, institution 000, account 1234567", {}},
      {"ca_eft_bank", "Transit 12345,\ninstitution 003, account 1234567", {}},
      {"us_bank_account", "Checking account number: 12345678", {{"[BANK_ACCOUNT]", "12345678", Iban}}},
      {"us_bank_account", "Acct # 1234 5678 9012", {{"[BANK_ACCOUNT]", "1234 5678 9012", Iban}}},
      {"us_bank_account", "Account: 2021-03-15", {}},
      {"us_bank_account", "Account: 212-555-0123", {}},
      {"us_bank_account", "Account: 12345", {}},
      {"us_bank_account", "Account: 123456789012345678", {}},
  });
}

TEST(NaIds, TaxAndHealthNumbers) {
  // Grouping can stand in for a label: 912 94 1234 and 1EG4-TE5-MK73 are found after neutral
  // words, while the same kinds of number written without separators need "Taxpayer ID" or
  // "Medicare" before them. A label never overrides a failed check, as the RAMQ and PHN rows with
  // no match show.
  expect_found({
      {"us_itin", "ITIN 912-70-1234", {{"[ITIN]", "912-70-1234", Ssn}}},
      {"us_itin", "no 912 94 1234", {{"[ITIN]", "912 94 1234", Ssn}}},
      {"us_itin", "no 912-93-1234", {}},
      {"us_itin", "Taxpayer ID 912701234", {{"[ITIN]", "912701234", Ssn}}},
      {"us_itin", "ref 912701234", {}},
      {"us_mbi", "card 1EG4-TE5-MK73", {{"[MBI]", "1EG4-TE5-MK73", NhsNumber}}},
      {"us_mbi", "Medicare 1EG4TE5MK73", {{"[MBI]", "1EG4TE5MK73", NhsNumber}}},
      {"us_mbi", "card 1EG4TE5MK73", {}},
      {"ca_health_id", "OHIP 1234-567-890-AB", {{"[OHIP]", "1234-567-890-AB", NhsNumber}}},
      {"ca_health_id", "Health card: 1234 567 890", {{"[OHIP]", "1234 567 890", NhsNumber}}},
      {"ca_health_id", "ref 1234-567-890", {}},
      {"ca_health_id", "Carte soleil ABCD 8562 2512", {{"[RAMQ]", "ABCD 8562 2512", NhsNumber}}},
      {"ca_health_id", "RAMQ ABCD 8502 3012", {}},
      {"ca_health_id", "PHN 9123 456 780", {{"[BC_PHN]", "9123 456 780", NhsNumber}}},
      {"ca_health_id", "PHN 9333 333 330", {}},
  });
}

TEST(NaIds, LicenceAndPassportNumbersWithoutTheirLabels) {
  // The span starts at the number, so the label stays readable once the token is put in. A value
  // that is too long is dropped whole, not cut to a length that would fit.
  expect_found({
      {"na_gov_id", "Driver's license: D123-4567-8901", {{"[DRIVER_LICENSE]", "D123-4567-8901", Niss}}},
      {"na_gov_id", "DL# A1234567", {{"[DRIVER_LICENSE]", "A1234567", Niss}}},
      {"na_gov_id", "Passport No. X12345678", {{"[PASSPORT]", "X12345678", Niss}}},
      {"na_gov_id", "Numéro de passeport: AB123456", {{"[PASSPORT]", "AB123456", Niss}}},
      {"na_gov_id", "Passeport numéro AB123456", {{"[PASSPORT]", "AB123456", Niss}}},
      {"na_gov_id", "Passport: ABCDEFGH", {}},
      {"na_gov_id", "Passport: A12345678901234567", {}},
  });
}

TEST(NaIds, OneNumberReportedByTwoFamilies) {
  // The nine digits pass the routing checksum and also have the form of an account number.
  // "number" alone gives the routing family no context in the bank table, so here "Bank account"
  // supplies it.
  const std::string text = "Bank account number 011000015";
  auto result = detect_na_ids(text, config_with({"us_aba_routing", "us_bank_account"}));
  ASSERT_TRUE(result.has_value());
  // ASSERT, because the lines below index both elements.
  ASSERT_EQ(result->size(), 2u);
  EXPECT_EQ((*result)[0].replacement, "[ABA_ROUTING]");
  EXPECT_EQ((*result)[1].replacement, "[BANK_ACCOUNT]");
  // Overlapping finds are not merged by the detector: both candidates start at the same byte, and
  // whoever consumes the list has to choose between them.
  EXPECT_EQ((*result)[0].start, (*result)[1].start);
  for (const RawCandidate& c : *result) {
    EXPECT_EQ(c.risk, RiskTier::Direct);
    EXPECT_EQ(c.source, SpanSource::Pass1);
    EXPECT_FALSE(c.pinned);
    EXPECT_FALSE(c.label.has_value());
  }
}

}  // namespace
}  // namespace quorvel::core::pass1
