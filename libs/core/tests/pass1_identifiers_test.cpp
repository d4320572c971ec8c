/*
 * Tests of detect_identifiers, which finds Belgian IBANs, e-mail addresses and phone numbers in
 * one call. The tables go through expect_kind, which checks the covered text, the kind and the
 * risk of each candidate. The IBAN check is also tested on its own.
 */
#include "pass1/identifiers.hpp"

#include "pass1_test_support.hpp"

namespace quorvel::core::pass1 {
namespace {

using testing::covered;
using testing::ok;
using testing::Texts;

struct Case {
  std::string_view text;
  Texts expected;
};

// The detector runs its passes together, so an empty expectation means that none of them matched,
// and a stray phone match inside an IBAN case fails that case as well.
void expect_kind(EntityKind kind, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const auto found = ok(detect_identifiers(c.text));
    EXPECT_EQ(covered(c.text, found), c.expected) << c.text;
    for (const RawCandidate& r : found) {
      EXPECT_EQ(r.kind, kind) << c.text;
      EXPECT_EQ(r.risk, RiskTier::Direct);
    }
  }
}

// The check digits are verified: with BE moved to the end as 11 14 and followed by 53, the number
// ending in 9012 leaves 1 modulo 97, the one ending in 9013 leaves 28. One separator between
// groups is accepted, two are not.
TEST(DetectIdentifiers, BelgianIbans) {
  expect_kind(EntityKind::Iban, {
                                    {"IBAN BE53 1234 5678 9012.", {"BE53 1234 5678 9012"}},
                                    {"BE53123456789012", {"BE53123456789012"}},
                                    {"BE53-1234-5678-9012", {"BE53-1234-5678-9012"}},
                                    {"be53 1234 5678 9012", {"be53 1234 5678 9012"}},
                                    {"BE53 1234 5678 9013", {}},
                                    {"NL91 ABNA 0417 1643 00", {}},
                                    {"BE53  1234 5678 9012", {}},
                                });
}

// An accented letter right before the at sign yields no match. Trailing punctuation stays outside,
// down to the hyphen before a final full stop.
TEST(DetectIdentifiers, EmailAddresses) {
  expect_kind(EntityKind::Email, {
                                     {"mail: jan.peeters+lab@uz-leuven.be!", {"jan.peeters+lab@uz-leuven.be"}},
                                     {"a@b.c", {}},  // last label of one letter
                                     // An internationalised domain in its ASCII form: whole.
                                     {"a@xn--d1acufc.xn--p1ai", {"a@xn--d1acufc.xn--p1ai"}},
                                     {"x@xn--bcher-kva.XN--VERMGENSBERATUNG-PWB-.", {"x@xn--bcher-kva.XN--VERMGENSBERATUNG-PWB"}},
                                     {"jos\xC3\xA9@example.com", {}},
                                 });
}

// Mobile numbers may be written without separators, landline numbers may not: compare 0475123456
// with 021234567. The prefix counts too: 0445 and 062 fail in groupings in which 0475 and 010
// pass.
TEST(DetectIdentifiers, PhoneNumbersFoundAndNotFound) {
  expect_kind(EntityKind::Phone, {
                                     {"+32 2 123 45 67", {"+32 2 123 45 67"}},
                                     {"+32 (0)2 123 45 67", {"+32 (0)2 123 45 67"}},
                                     {"0032 475 12 34 56", {"0032 475 12 34 56"}},
                                     {"0475 12 34 56", {"0475 12 34 56"}},
                                     {"0475/12.34.56", {"0475/12.34.56"}},
                                     {"0475-12-34-56", {"0475-12-34-56"}},
                                     {"0475123456", {"0475123456"}},
                                     {"0445 12 34 56", {}},
                                     {"02 123 45 67", {"02 123 45 67"}},
                                     {"02/123.45.67", {"02/123.45.67"}},
                                     {"010 12 34 56", {"010 12 34 56"}},
                                     {"071/12 34 56", {"071/12 34 56"}},
                                     // Liège, zone 04, in the groupings of the other one-digit zones.
                                     {"04 223 58 61", {"04 223 58 61"}},
                                     {"04/223.58.61", {"04/223.58.61"}},
                                     {"04 22 35 861", {"04 22 35 861"}},
                                     {"062 12 34 56", {}},
                                     {"021234567", {}},
                                 });
}

TEST(DetectIdentifiers, PassesComeInFixedOrderAndOverlapsStay) {
  const std::string text = "tel 0475 12 34 56, +32 475 12 34 56, mail a.b@c.be, BE53 1234 5678 9012";
  const auto found = ok(detect_identifiers(text));
  // The text lists these in reverse; the result follows the passes: IBAN, e-mail, international
  // phone, national phone. The number after +32 does not come up again as a national one.
  EXPECT_EQ(covered(text, found),
            (Texts{"BE53 1234 5678 9012", "a.b@c.be", "+32 475 12 34 56", "0475 12 34 56"}));
  EXPECT_TRUE(ok(detect_identifiers("Geen identificatie in deze tekst.")).empty());
}

// Beyond the check digits the function asks for BE, the full length and digits after it: 901
// leaves the number one digit short, and 5A puts a letter among the check digits.
TEST(BelgianIbanCheck, IgnoresSeparatorsAndCase) {
  EXPECT_TRUE(is_valid_be_iban("BE53 1234 5678 9012"));
  EXPECT_TRUE(is_valid_be_iban("be53-1234-5678-9012"));
  EXPECT_FALSE(is_valid_be_iban("BE53 1234 5678 901"));
  EXPECT_FALSE(is_valid_be_iban("NL53 1234 5678 9012"));
  EXPECT_FALSE(is_valid_be_iban("BE5A 1234 5678 9012"));
}

}  // namespace
}  // namespace quorvel::core::pass1
