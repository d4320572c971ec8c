// Bank, card, national and registration-number steps of the validator pass.

#include "validators_test_support.hpp"

namespace quorvel::core::pass1 {
namespace {

using testing::expect_detections;
using testing::detections;
using testing::Found;
using enum EntityKind;

TEST(FinancialValidators, Iban) {
  expect_detections({
      {"iban", "IBAN BE71 0961 2345 6769.", {{Iban, "BE71 0961 2345 6769"}}},
      {"iban", "to gb82 west 1234 5698 7654 32 now", {{Iban, "gb82 west 1234 5698 7654 32"}}},
      {"iban", "BE71 0961 2345 6768", {}},
      // A following word swallowed as a fifth group: the reading without it counts.
      {"iban", "BE71 0961 2345 6769 EURO", {{Iban, "BE71 0961 2345 6769"}}},
      {"iban", "BE71 0961 2345 6769 en BE68 5390 0754 7034",
       {{Iban, "BE71 0961 2345 6769"}, {Iban, "BE68 5390 0754 7034"}}},
      // The search goes on after the accepted reading: the next number is found.
      {"iban", "BE71 0961 2345 6769 BE68 5390 0754 7034",
       {{Iban, "BE71 0961 2345 6769"}, {Iban, "BE68 5390 0754 7034"}}},
      // No separator before the word: no shorter reading ends on a word boundary.
      {"iban", "BE71096123456769EURO", {}},
      {"iban", "XK05 1212 0123 4567 8906", {{Iban, "XK05 1212 0123 4567 8906"}}},
  });
}

TEST(FinancialValidators, CardsAndPersonalNumbers) {
  expect_detections({
      {"credit_card", "card 4111 1111 1111 1111 ok", {{CreditCard, "4111 1111 1111 1111"}}},
      {"credit_card", "card 4111 1111 1111 1112", {}},
      {"credit_card", "card 4222222222222", {}},  // Luhn-valid but 13 digits
      // An expiry date read as two more digits: the card before it counts.
      {"credit_card", "4111 1111 1111 1111 12/26", {{CreditCard, "4111 1111 1111 1111"}}},
      {"credit_card", "4111 1111 1111 1111 5500 0000 0000 0004",
       {{CreditCard, "4111 1111 1111 1111"}, {CreditCard, "5500 0000 0000 0004"}}},
      {"us_ssn", "SSN 123-45-6789", {{Ssn, "123-45-6789"}}},
      {"us_ssn", "000-12-3456 666-12-3456 900-12-3456 123-00-4567 123-45-0000", {}},
      {"us_ein", "EIN: 12-3456789", {{Ein, "12-3456789"}}},
      {"us_ein", "Tax ID #12-3456789", {{Ein, "12-3456789"}}},
      {"ca_sin", "SIN: 046 454 286", {{Sin, "046 454 286"}}},
      {"ca_sin", "NAS 046-454-287", {}},
      {"uk_nino", "NI AB 12 34 56 C", {{Nino, "AB 12 34 56 C"}}},
      {"uk_nino", "ab 12 34 56 c, DA123456C, QQ123456C", {}},
      {"us_npi", "NPI: 1234567893", {{Npi, "1234567893"}}},
      {"us_npi", "NPI: 3234567893", {}},
      {"uk_nhs", "NHS No. 943 476 5919", {{NhsNumber, "943 476 5919"}}},
      {"uk_nhs", "NHS Number: 943 476 5918", {}},
  });
}

TEST(FinancialValidators, RegistrationCaseParcelAndBirthDate) {
  expect_detections({
      {"eu_vat", "BE0123456789 NL123456789B01", {{VatNumber, "BE0123456789"}, {VatNumber, "NL123456789B01"}}},
      {"eu_vat", "BE1234567890", {{VatNumber, "BE1234567890"}}},  // Belgian numbers of the 1 series
      {"eu_vat", "BE 0123.456.789 be0123456789", {}},
      {"swift_bic", "BIC: GEBABEBB", {{SwiftBic, "GEBABEBB"}}},
      {"swift_bic", "bic provided", {{SwiftBic, "provided"}}},
      {"corporate_reg", "KBO 0123.456.789", {{CorporateReg, "KBO 0123.456.789"}}},
      {"corporate_reg", "nr 0123.456.789", {{CorporateReg, "0123.456.789"}}},
      {"corporate_reg", "nr 1001.234.567", {{CorporateReg, "1001.234.567"}}},
      {"corporate_reg", "nr 2001.234.567", {}},
      // German register numbers: one to six digits, maybe a letter after.
      {"corporate_reg", "Amtsgericht, HRB 12345.", {{CorporateReg, "HRB 12345"}}},
      {"corporate_reg", "HRA 7, HRB 123456 B", {{CorporateReg, "HRA 7"}, {CorporateReg, "HRB 123456 B"}}},
      {"corporate_reg", "HRB 12345 Berlin", {{CorporateReg, "HRB 12345"}}},
      {"corporate_reg", "KBO 12345, HRB 1234567", {}},  // other labels keep their lengths; seven digits are not this form
      {"case_docket", "Case No. 2023-CV-01234", {{CaseNumber, "Case No. 2023-CV-01234"}}},
      {"case_docket", "a Case study", {{CaseNumber, "Case study"}}},
      {"parcel_id", "Parcel ID: 12-345/678", {{ParcelId, "Parcel ID: 12-345/678"}}},
      {"generic_dob", "Date of Birth: 12/03/1985", {{DobAge, "12/03/1985"}}},
      {"generic_dob", "DOB: 1985-03-12T00:00:00Z", {{DobAge, "1985-03-12"}}},
  });
}

TEST(FinancialValidators, CandidateFieldsFollowTheStep) {
  const std::string text = "DOB: 1985-03-12 card 4111 1111 1111 1111";
  const auto candidates = testing::run_validators(text, testing::config_with({"generic_dob", "credit_card"}));
  ASSERT_EQ(candidates.size(), 2u);
  for (const RawCandidate& c : candidates) {
    EXPECT_EQ(c.confidence, 1.0f);
    EXPECT_EQ(c.source, SpanSource::Pass1);
    EXPECT_FALSE(c.pinned);
    EXPECT_FALSE(c.replacement);
    EXPECT_FALSE(c.label);
  }
  EXPECT_EQ(candidates[0].kind, CreditCard);
  EXPECT_EQ(candidates[0].risk, RiskTier::Direct);
  EXPECT_EQ(candidates[1].kind, DobAge);
  EXPECT_EQ(candidates[1].risk, RiskTier::Indirect);
}

}  // namespace
}  // namespace quorvel::core::pass1
