/*
 * Turns an original into the key by which mentions are compared, and answers two questions about a
 * kind, its default prefix and whether it names a person, from one constant table. alias_key reads
 * the person flag first and then picks the route: strip_honorific for people, normalize_alias for
 * the rest. The former begins with the latter, so titles are matched against text that is already
 * folded and single-spaced. The functions keep no state between calls, which means equal input
 * gives equal keys in every session.
 */
#include "quorvel/vault/alias_key.hpp"

#include "text_pieces.hpp"

#include <quorvel/core/tagger.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>

#include <array>
#include <span>

namespace quorvel::vault {
namespace {

using core::EntityKind;

// The prefix has to stay within capitals, digits and underscores and start with a capital:
// rehydrate() finds "[PREFIX_n]" by that shape and would pass over anything else. Setting
// person_like changes both the key and the surname linking of a kind.
struct KindRow {
  EntityKind kind;
  std::string_view prefix;
  bool person_like;
};

// Indexed by the kind's numeric value.
constexpr std::array<KindRow, core::kEntityKindCount> kKinds{{
    {EntityKind::PatientName, "PATIENT", true},
    {EntityKind::DoctorName, "DOCTOR", true},
    {EntityKind::RelativeName, "RELATIVE", true},
    {EntityKind::PersonName, "PERSON", true},
    {EntityKind::Niss, "NISS", false},
    {EntityKind::Riziv, "RIZIV", false},
    {EntityKind::Iban, "IBAN", false},
    {EntityKind::Phone, "PHONE", false},
    {EntityKind::Email, "EMAIL", false},
    {EntityKind::DossierId, "DOSSIER_ID", false},
    {EntityKind::Address, "ADDRESS", false},
    {EntityKind::Municipality, "MUNICIPALITY", false},
    {EntityKind::Hospital, "HOSPITAL", false},
    {EntityKind::Employer, "EMPLOYER", false},
    {EntityKind::DobAge, "AGE", false},
    {EntityKind::ClinicalDate, "DATE", false},
    {EntityKind::OtherPii, "REDACTED", false},
    {EntityKind::Organization, "ORG", false},
    {EntityKind::Username, "USER", false},
    {EntityKind::IpAddress, "IP", false},
    {EntityKind::UrlToken, "URL_TOKEN", false},
    {EntityKind::ApiSecret, "SECRET", false},
    {EntityKind::Npi, "NPI", false},
    {EntityKind::NhsNumber, "NHS", false},
    {EntityKind::Party, "PARTY", true},
    {EntityKind::OpposingCounsel, "COUNSEL", true},
    {EntityKind::Judge, "JUDGE", true},
    {EntityKind::CaseNumber, "CASE", false},
    {EntityKind::ParcelId, "PARCEL", false},
    {EntityKind::VatNumber, "VAT", false},
    {EntityKind::CorporateReg, "CORP_REG", false},
    {EntityKind::AccountHolder, "ACCT_HOLDER", true},
    {EntityKind::Beneficiary, "BENEFICIARY", true},
    {EntityKind::Counterparty, "COUNTERPARTY", true},
    {EntityKind::TaxEntity, "TAX_ENTITY", false},
    {EntityKind::SwiftBic, "SWIFT", false},
    {EntityKind::CreditCard, "CARD", false},
    {EntityKind::Ssn, "SSN", false},
    {EntityKind::Ein, "EIN", false},
    {EntityKind::Sin, "SIN", false},
    {EntityKind::Nino, "NINO", false},
    {EntityKind::StudentName, "STUDENT", true},
    {EntityKind::GuardianName, "GUARDIAN", true},
    {EntityKind::TeacherName, "TEACHER", true},
    {EntityKind::SchoolName, "SCHOOL", false},
    {EntityKind::StudentId, "STUDENT_ID", false},
    {EntityKind::ClassCode, "CLASS", false},
}};

// row_of indexes the table without comparing the kind, so a swapped pair of rows would silently
// give wrong prefixes. A row missing at the end is caught as well: the array fills it with kind 0,
// which does not equal its index.
constexpr bool rows_follow_kind_order() {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_follow_kind_order(), "one row per kind, in the kind's numeric order");

// A value beyond the table, such as a number cast to the enum, is treated as OtherPii: prefix
// "REDACTED", not person-like.
const KindRow& row_of(EntityKind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  return kKinds[i < kKinds.size() ? i : static_cast<std::size_t>(EntityKind::OtherPii)];
}

// Titles an alias key drops besides the tagger's honorifics, tried after
// them: "prof. " must come after "prof. dr. ". Professors, lawyers and
// judges are named with their title in letters and answers; the tagger's
// placeholder grouping keeps these titles.
constexpr std::array<std::string_view, 3> kAcademicAndLegalTitles{"prof. ", "meester ", "richter "};

}  // namespace

std::string normalize_alias(std::string_view text) {
  std::string folded = text::fold_ascii(text);
  std::string out;
  // Joining words with one blank cannot make the text longer than its folded form, so this one
  // reservation suffices and no outgrown buffer with part of the key is left behind.
  out.reserve(folded.size());
  for (std::string_view word : text::split_white_space(folded)) {
    if (!out.empty()) out.push_back(' ');
    out.append(word);
  }
  // The words are views into this string, so it can be zeroed only once the last one has been
  // appended.
  zero_string(folded);  // working copies of a key are as sensitive as the key
  return out;
}

std::string strip_honorific(std::string_view text) {
  std::string key = normalize_alias(text);
  // The order of the two lists is part of the result, because the first match returns. "Richter
  // Jan Maes" matches nothing before "richter " and becomes "jan maes". Each title ends in a
  // blank, so a name that merely begins with the same letters stays whole.
  for (const auto& titles : {std::span<const std::string_view>(core::tagger::kHonorifics),
                             std::span<const std::string_view>(kAcademicAndLegalTitles)}) {
    for (std::string_view title : titles) {
      if (std::string_view(key).starts_with(title)) {
        // The remainder is copied out before the key is zeroed, since the trimmed view still
        // points into it.
        std::string rest(text::trim_white_space(std::string_view(key).substr(title.size())));
        zero_string(key);
        return rest;
      }
    }
  }
  return key;
}

bool is_person_like(core::EntityKind kind) noexcept { return row_of(kind).person_like; }

std::string_view default_placeholder_prefix(core::EntityKind kind) noexcept { return row_of(kind).prefix; }

std::string alias_key(std::string_view original, core::EntityKind kind) {
  return is_person_like(kind) ? strip_honorific(original) : normalize_alias(original);
}

}  // namespace quorvel::vault
