// Check digits and the entropy measure of the validator pass, as tables.

#include "pass1/validators_steps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::core::pass1 {
namespace {

using Case = std::pair<std::string_view, bool>;

// The sample BE71 0961 2345 6769 traces through the ISO 13616 check: the first four characters
// move to the end, B becomes 11 and E becomes 14, and 096123456769111471 leaves remainder 1 when
// divided by 97. Lower case, blanks and hyphens do not change the verdict, so callers can pass the
// text as it was matched. Length is a separate rule, per country where the table has one.
TEST(ValidatorChecks, Iban) {
  const std::vector<Case> cases = {
      {"BE71 0961 2345 6769", true},
      {"be71 0961 2345 6769", true},
      {"GB82 WEST 1234 5698 7654 32", true},
      {"GB82-WEST-1234-5698-7654-32", true},
      {"BE71 0961 2345 6768", false},            // one digit changed
      {"BE71 0961 2345 6769 EURO", false},       // a fifth group: wrong length for BE
      {"XK05 1212 0123 4567 8906", true},        // country outside the table: any length 15..34
      {"XK05121201234567890", false},            // outside the table, remainder not 1
      {"BE71096123456", false},                  // fewer than 15 characters
      {"XK051212012345678906000000000000000", false},  // more than 34
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_iban(text), valid) << text;
}

// Every second digit from the right is doubled, less 9 when the result passes 9. For 046 454 286
// the sum is 6+7+2+8+5+8+6+8+0 = 50, a multiple of 10. A lone "0" also sums to a multiple of 10,
// so only the length rule can refuse it.
TEST(ValidatorChecks, Luhn) {
  const std::vector<Case> cases = {
      {"4111 1111 1111 1111", true}, {"4111-1111-1111-1112", false}, {"046 454 286", true},
      {"046 454 287", false},        {"0", false},                   {"00", true},  // two digits needed
      {"", false},                   {"4a1b1c1d", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(passes_luhn(text), valid) << text;
}

// The Luhn sum of an NPI counts an implied prefix 80840, worth 24. The digits of 1234567893 give
// 46 on their own, which plain Luhn refuses, and 46 + 24 = 70 passes.
TEST(ValidatorChecks, UsNpi) {
  const std::vector<Case> cases = {
      {"1234567893", true},  {"1234567894", false},  {"3234567893", false},  // must start with 1 or 2
      {"123456789", false},  {"12345678933", false}, {"12345 7893", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_us_npi(text), valid) << text;
}

// The first nine digits are weighted 10 down to 2 and summed modulo 11; the check digit is 11
// minus the remainder. For 943 476 591 the sum is 299, the remainder 2 and the check digit 9.
// Remainder 1 would need a check digit of 10, so no last digit can make such a number valid.
TEST(ValidatorChecks, UkNhs) {
  const std::vector<Case> cases = {
      {"943 476 5919", true},  {"943 476 5918", false}, {"9434765919", true},
      {"1000000060", true},   // remainder 0: the check digit is 0
      {"1000000061", false},
      {"1000000010", false},  // remainder 1: never valid
      {"1000000011", false},
      {"943 476 591", false},  {"943 476 59190", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_uk_nhs(text), valid) << text;
}

TEST(ValidatorChecks, UsSsnRules) {
  const std::vector<Case> cases = {
      {"123-45-6789", true},  {"000-12-3456", false}, {"666-12-3456", false}, {"900-12-3456", false},
      {"899-12-3456", true},  {"123-00-4567", false}, {"123-45-0000", false},
      {"\xd9\xa1\xd9\xa2\xd9\xa3-45-6789", false},  // Arabic-Indic area cannot be read
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_us_ssn(text), valid) << text;
}

// Exact float comparison works here because the expected values are whole numbers of bits: two
// equally frequent bytes give 1, and 256 give 8.
TEST(ValidatorChecks, EntropyThresholdIsThreeBitsPerByte) {
  EXPECT_EQ(byte_entropy(""), 0.0f);
  EXPECT_EQ(byte_entropy("aaaa"), 0.0f);
  EXPECT_EQ(byte_entropy("ab"), 1.0f);
  std::string all_bytes;
  // The counter is an int because a char can never reach 256, so a char counter would never end
  // the loop.
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  EXPECT_EQ(byte_entropy(all_bytes), 8.0f);

  // The threshold is inclusive. Eight different bytes, each with share 1/8, give exactly 3 bits;
  // with g doubled the sum is 6 × 3/8 + 2/8 × 2 = 2.75.
  EXPECT_TRUE(has_secret_entropy("abcdefgh"));   // exactly 3.0
  EXPECT_FALSE(has_secret_entropy("abcdefgg"));  // 2.75
  EXPECT_FALSE(has_secret_entropy(""));
}

// The results are byte lengths from the start of the text, separators included: 19 covers "BE71
// 0961 2345 6769" and 14 covers "BE71 0961 2345". They are proposals only. The 14-byte reading
// holds 12 characters, which the IBAN check refuses as too short, so each reading must still be
// validated.
TEST(ValidatorChecks, ShorterReadingsEndOnGroupBoundariesLongestFirst) {
  EXPECT_EQ(iban_shorter_readings("BE71 0961 2345 6769 EURO"), (std::vector<std::size_t>{19, 14}));
  EXPECT_EQ(iban_shorter_readings("BE71096123456769EURO"), std::vector<std::size_t>{});
  EXPECT_EQ(card_shorter_readings("4111 1111 1111 1111 12"), (std::vector<std::size_t>{19}));
  // Groups may be uneven: 17 bytes cover 4+4+4+2 digits and three hyphens. The next boundary back,
  // at 14 bytes, would leave 12 digits and is not offered.
  EXPECT_EQ(card_shorter_readings("4111-1111-1111-11-22"), (std::vector<std::size_t>{17}));
  EXPECT_EQ(card_shorter_readings("411111111111111112"), std::vector<std::size_t>{});
}

}  // namespace
}  // namespace quorvel::core::pass1
