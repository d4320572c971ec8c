/*
 * Checks how alias keys are derived from names: normalize_alias folds case, accents and white
 * space, strip_honorific also takes a leading title off, and alias_key picks between the two
 * results by entity kind. The expected keys stand as literals in a table, so a changed rule shows
 * up as the rows it affects. The last test pins the placeholder prefixes and which kinds count as
 * person-like.
 */
#include <quorvel/vault/alias_key.hpp>

#include <gtest/gtest.h>

namespace quorvel::vault {
namespace {

using core::EntityKind;

// One input with both results. strip_honorific gets the raw input as well, so the stripped column
// also holds folded text with single blanks.
struct KeyCase {
  std::string_view input;
  std::string_view normalized;
  std::string_view stripped;
};

// Titles can be longer than one word: "prof. dr. " and "de heer " each come off whole. "Richter"
// counts as a title too, so "Richter Van Damme" keeps only "van damme".
TEST(AliasKey, NormalizeAndStripHonorific) {
  const KeyCase cases[] = {
      {" José  DE la Cruz ", "jose de la cruz", "jose de la cruz"},
      {"JAN MAES", "jan maes", "jan maes"},
      {"Jan\t\n Maes", "jan maes", "jan maes"},
      {"Jan\u00a0Maes\u2003", "jan maes", "jan maes"},  // no-break and em space are white space
      {"Dr. Jan Maes", "dr. jan maes", "jan maes"},
      {"Prof. Dr. Jan Maes", "prof. dr. jan maes", "jan maes"},
      {"Prof Dr Jan Maes", "prof dr jan maes", "jan maes"},
      // Only one title comes off: "prof. " matches before any "dr" form.
      {"Prof. Dr Jan Maes", "prof. dr jan maes", "dr jan maes"},
      {"Mevrouw Anna Claes", "mevrouw anna claes", "anna claes"},
      {"De heer Peeters", "de heer peeters", "peeters"},
      {"M. Dupont", "m. dupont", "dupont"},
      {"Richter Van Damme", "richter van damme", "van damme"},
      {"Madame  Élodie", "madame elodie", "elodie"},
      // A title needs its trailing blank: a bare title is its own key.
      {"Dr.", "dr.", "dr."},
      {"Drake Bell", "drake bell", "drake bell"},
      {"Mrs.Smith", "mrs.smith", "mrs.smith"},
      // Marks only: the empty key.
      {"\u0301\u0308", "", ""},
      {"", "", ""},
      // Full lower-case mapping and decomposed letters.
      {"ÅSA ØSTERGÅRD", "asa østergard", "asa østergard"},
      {"İlker", "ilker", "ilker"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(normalize_alias(c.input), c.normalized) << c.input;
    EXPECT_EQ(strip_honorific(c.input), c.stripped) << c.input;
  }
}

// One input under four kinds: "dr. " comes off for a doctor or a judge, but stays in the key of an
// organization or a hospital.
TEST(AliasKey, HonorificsOnlyComeOffPersonLikeKinds) {
  EXPECT_EQ(alias_key("Dr. Jan Maes", EntityKind::DoctorName), "jan maes");
  EXPECT_EQ(alias_key("Dr. Jan Maes", EntityKind::Judge), "jan maes");
  EXPECT_EQ(alias_key("Dr. Jan Maes", EntityKind::Organization), "dr. jan maes");
  EXPECT_EQ(alias_key("Dr. Jan Maes", EntityKind::Hospital), "dr. jan maes");
}

TEST(AliasKey, PrefixesAndPersonLikeKinds) {
  int person_like = 0;
  // Runs over the whole list of kinds, so one listed there without a prefix fails here under its
  // own name.
  for (EntityKind kind : core::all_entity_kinds()) {
    EXPECT_FALSE(default_placeholder_prefix(kind).empty()) << core::entity_kind_name(kind);
    person_like += is_person_like(kind) ? 1 : 0;
  }
  // Making another kind person-like changes this total, so it has to be raised along with the
  // rule.
  EXPECT_EQ(person_like, 13);

  // The prefixes that are not the kind's own name.
  const std::pair<EntityKind, std::string_view> renamed[] = {
      {EntityKind::DobAge, "AGE"},           {EntityKind::ClinicalDate, "DATE"},
      {EntityKind::OtherPii, "REDACTED"},    {EntityKind::Organization, "ORG"},
      {EntityKind::Username, "USER"},        {EntityKind::IpAddress, "IP"},
      {EntityKind::ApiSecret, "SECRET"},     {EntityKind::NhsNumber, "NHS"},
      {EntityKind::OpposingCounsel, "COUNSEL"}, {EntityKind::CaseNumber, "CASE"},
      {EntityKind::ParcelId, "PARCEL"},      {EntityKind::VatNumber, "VAT"},
      {EntityKind::CorporateReg, "CORP_REG"}, {EntityKind::AccountHolder, "ACCT_HOLDER"},
      {EntityKind::SwiftBic, "SWIFT"},       {EntityKind::CreditCard, "CARD"},
      {EntityKind::StudentName, "STUDENT"},  {EntityKind::SchoolName, "SCHOOL"},
      {EntityKind::ClassCode, "CLASS"},      {EntityKind::PatientName, "PATIENT"},
  };
  for (const auto& [kind, prefix] : renamed) EXPECT_EQ(default_placeholder_prefix(kind), prefix);

  for (EntityKind kind : {EntityKind::Party, EntityKind::AccountHolder, EntityKind::Counterparty,
                          EntityKind::GuardianName, EntityKind::TeacherName}) {
    EXPECT_TRUE(is_person_like(kind)) << core::entity_kind_name(kind);
  }
  // SchoolName ends like TeacherName but is not person-like: the split does not follow the
  // spelling of the enumerators.
  for (EntityKind kind : {EntityKind::Organization, EntityKind::TaxEntity, EntityKind::SchoolName,
                          EntityKind::Employer}) {
    EXPECT_FALSE(is_person_like(kind)) << core::entity_kind_name(kind);
  }
}

}  // namespace
}  // namespace quorvel::vault
