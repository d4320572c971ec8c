/*
 * Holds the fixed facts about each entity kind and the offset arithmetic that spans rely on. One
 * table, indexed by the kind's value, feeds the name, key, tag word, risk and structure lookups,
 * so a new kind needs its row at the matching position. The offset helpers move byte positions to
 * UTF-8 character boundaries and convert them to UTF-16 units, either from scratch or through a
 * cursor that remembers its last position. Positions past the end are clamped to the text length.
 */
#include <quorvel/core/types.hpp>

#include <algorithm>

namespace quorvel::core {
namespace {

// name is the form written to JSON and parsed back, key addresses the pack's prefixes, and
// tag_word is the default text inside a placeholder.
struct KindRow {
  EntityKind kind;
  std::string_view name;
  std::string_view key;
  std::string_view tag_word;
  RiskTier risk;
  bool structured;
};

constexpr auto D = RiskTier::Direct;
constexpr auto I = RiskTier::Indirect;

// Indexed by the kind's numeric value.
constexpr std::array<KindRow, kEntityKindCount> kKinds{{
    {EntityKind::PatientName, "PATIENT_NAME", "PatientName", "PATIENT", D, false},
    {EntityKind::DoctorName, "DOCTOR_NAME", "DoctorName", "DOCTOR", D, false},
    {EntityKind::RelativeName, "RELATIVE_NAME", "RelativeName", "RELATIVE", D, false},
    {EntityKind::PersonName, "PERSON_NAME", "PersonName", "PERSON", D, false},
    {EntityKind::Niss, "NISS", "Niss", "NISS", D, true},
    {EntityKind::Riziv, "RIZIV", "Riziv", "RIZIV", D, true},
    {EntityKind::Iban, "IBAN", "Iban", "IBAN", D, true},
    {EntityKind::Phone, "PHONE", "Phone", "PHONE", D, true},
    {EntityKind::Email, "EMAIL", "Email", "EMAIL", D, true},
    {EntityKind::DossierId, "DOSSIER_ID", "DossierId", "DOSSIER_ID", D, false},
    {EntityKind::Address, "ADDRESS", "Address", "ADDRESS", D, false},
    {EntityKind::Municipality, "MUNICIPALITY", "Municipality", "MUNICIPALITY", I, false},
    {EntityKind::Hospital, "HOSPITAL", "Hospital", "HOSPITAL", I, false},
    {EntityKind::Employer, "EMPLOYER", "Employer", "EMPLOYER", I, false},
    {EntityKind::DobAge, "DOB_AGE", "DobAge", "AGE", I, false},
    {EntityKind::ClinicalDate, "CLINICAL_DATE", "ClinicalDate", "DATE", I, false},
    {EntityKind::OtherPii, "OTHER_PII", "OtherPii", "REDACTED", I, false},
    {EntityKind::Organization, "ORGANIZATION", "Organization", "ORG", I, false},
    {EntityKind::Username, "USERNAME", "Username", "USER", D, false},
    {EntityKind::IpAddress, "IP_ADDRESS", "IpAddress", "IP", D, true},
    {EntityKind::UrlToken, "URL_TOKEN", "UrlToken", "URL_TOKEN", D, true},
    {EntityKind::ApiSecret, "API_SECRET", "ApiSecret", "SECRET", D, true},
    {EntityKind::Npi, "NPI", "Npi", "NPI", D, true},
    {EntityKind::NhsNumber, "NHS_NUMBER", "NhsNumber", "NHS", D, true},
    {EntityKind::Party, "PARTY", "Party", "PARTY", D, false},
    {EntityKind::OpposingCounsel, "OPPOSING_COUNSEL", "OpposingCounsel", "COUNSEL", D, false},
    {EntityKind::Judge, "JUDGE", "Judge", "JUDGE", D, false},
    {EntityKind::CaseNumber, "CASE_NUMBER", "CaseNumber", "CASE", D, true},
    {EntityKind::ParcelId, "PARCEL_ID", "ParcelId", "PARCEL", D, true},
    {EntityKind::VatNumber, "VAT_NUMBER", "VatNumber", "VAT", D, true},
    {EntityKind::CorporateReg, "CORPORATE_REG", "CorporateReg", "CORP_REG", D, true},
    {EntityKind::AccountHolder, "ACCOUNT_HOLDER", "AccountHolder", "ACCT_HOLDER", D, false},
    {EntityKind::Beneficiary, "BENEFICIARY", "Beneficiary", "BENEFICIARY", D, false},
    {EntityKind::Counterparty, "COUNTERPARTY", "Counterparty", "COUNTERPARTY", D, false},
    {EntityKind::TaxEntity, "TAX_ENTITY", "TaxEntity", "TAX_ENTITY", D, false},
    {EntityKind::SwiftBic, "SWIFT_BIC", "SwiftBic", "SWIFT", D, true},
    {EntityKind::CreditCard, "CREDIT_CARD", "CreditCard", "CARD", D, true},
    {EntityKind::Ssn, "SSN", "Ssn", "SSN", D, true},
    {EntityKind::Ein, "EIN", "Ein", "EIN", D, true},
    {EntityKind::Sin, "SIN", "Sin", "SIN", D, true},
    {EntityKind::Nino, "NINO", "Nino", "NINO", D, true},
    {EntityKind::StudentName, "STUDENT_NAME", "StudentName", "STUDENT", D, false},
    {EntityKind::GuardianName, "GUARDIAN_NAME", "GuardianName", "GUARDIAN", D, false},
    {EntityKind::TeacherName, "TEACHER_NAME", "TeacherName", "TEACHER", D, false},
    {EntityKind::SchoolName, "SCHOOL_NAME", "SchoolName", "SCHOOL", I, false},
    {EntityKind::StudentId, "STUDENT_ID", "StudentId", "STUDENT_ID", D, true},
    {EntityKind::ClassCode, "CLASS_CODE", "ClassCode", "CLASS", I, false},
}};

constexpr bool rows_in_numeric_order() {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    // Also catches a table that is too short: missing rows are zero-filled, so their kind is 0 and
    // does not equal the index.
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_in_numeric_order(), "kind table must be indexed by the kind's value");

// The modulo keeps a value outside the enumeration from reading past the table; it wraps to an
// existing row instead.
const KindRow& row(EntityKind kind) noexcept { return kKinds[static_cast<std::size_t>(kind) % kEntityKindCount]; }

// Floor of a byte position to a character boundary, clamped to the text.
std::uint64_t floor_boundary(std::string_view text, std::uint64_t p) noexcept {
  // Below, bytes of the form 10xxxxxx are continuation bytes and are stepped over. In a text
  // holding one two-byte letter, position 1 floors to 0.
  if (p >= text.size()) return text.size();
  while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) --p;
  return p;
}

std::uint64_t ceil_boundary(std::string_view text, std::uint64_t p) noexcept {
  if (p >= text.size()) return text.size();
  // The start of the text stays put even if its first byte is a continuation byte. Inside a
  // leading two-byte letter, position 1 rises to 2.
  if (p == 0) return 0;
  while (p < text.size() && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) ++p;
  return p;
}

// Lead bytes count their UTF-16 units, continuation bytes nothing. Counting by
// lead byte keeps the result defined (and equal to the UTF-16 length on valid
// UTF-8) whatever the bytes are.
std::uint64_t utf16_units(std::string_view text, std::uint64_t from, std::uint64_t to) noexcept {
  std::uint64_t units = 0;
  for (std::uint64_t i = from; i < to; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      units += 1;
    } else if (b >= 0xF0) {
      // Four-byte characters need a surrogate pair in UTF-16. One ASCII letter, one two-byte
      // letter and one four-byte emoji make 7 bytes but 1 + 1 + 2 = 4 units.
      units += 2;
    } else if (b >= 0xC0) {
      units += 1;
    }
  }
  return units;
}

}  // namespace

const std::array<EntityKind, kEntityKindCount>& all_entity_kinds() noexcept {
  static constexpr auto kinds = [] {
    std::array<EntityKind, kEntityKindCount> out{};
    // The cast gives a real kind for each index because the assertion above proves that the
    // table's kinds run from 0 without gaps.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<EntityKind>(i);
    return out;
  }();
  return kinds;
}

std::string_view entity_kind_name(EntityKind kind) noexcept { return row(kind).name; }
std::string_view entity_kind_key(EntityKind kind) noexcept { return row(kind).key; }
std::string_view entity_kind_tag_word(EntityKind kind) noexcept { return row(kind).tag_word; }
RiskTier default_risk(EntityKind kind) noexcept { return row(kind).risk; }
bool is_structured_kind(EntityKind kind) noexcept { return row(kind).structured; }

std::optional<EntityKind> entity_kind_from_name(std::string_view name) noexcept {
  // Linear and exact: only the name column matches, so PATIENT_NAME is found while PatientName and
  // PATIENT are not.
  const auto it = std::find_if(kKinds.begin(), kKinds.end(), [&](const KindRow& r) { return r.name == name; });
  if (it == kKinds.end()) return std::nullopt;
  return it->kind;
}

// Any value other than Indirect reads as direct.
std::string_view risk_tier_name(RiskTier risk) noexcept { return risk == RiskTier::Indirect ? "indirect" : "direct"; }

std::string_view span_source_name(SpanSource source) noexcept {
  switch (source) {
    case SpanSource::Pass1: return "pass1";
    case SpanSource::Pass2: return "pass2";
    case SpanSource::Manual: return "manual";
  }
  // Reached only by a value outside the enumeration.
  return "pass1";
}

std::string_view clinical_date_mode_name(ClinicalDateMode mode) noexcept {
  return mode == ClinicalDateMode::Relative ? "relative" : "month_year";
}

std::optional<ClinicalDateMode> clinical_date_mode_from_name(std::string_view name) noexcept {
  // The spellings must stay equal to those of clinical_date_mode_name, or a written mode could not
  // be read back.
  if (name == "month_year") return ClinicalDateMode::MonthYear;
  if (name == "relative") return ClinicalDateMode::Relative;
  return std::nullopt;
}

Pass2Error Pass2Error::model_not_found(std::string detail) { return {Pass2ErrorKind::ModelNotFound, std::move(detail)}; }
Pass2Error Pass2Error::config_parse(std::string detail) { return {Pass2ErrorKind::ConfigParse, std::move(detail)}; }
Pass2Error Pass2Error::tokenizer(std::string detail) { return {Pass2ErrorKind::Tokenizer, std::move(detail)}; }
Pass2Error Pass2Error::onnx_runtime(std::string detail) { return {Pass2ErrorKind::OnnxRuntime, std::move(detail)}; }

std::string Pass2Error::message() const {
  // Stays empty for a value outside the enumeration, leaving the detail alone as the message.
  std::string_view prefix;
  switch (kind) {
    case Pass2ErrorKind::ModelNotFound: prefix = "model directory or required artifact not found: "; break;
    case Pass2ErrorKind::ConfigParse: prefix = "failed to parse model config: "; break;
    case Pass2ErrorKind::Tokenizer: prefix = "tokenizer error: "; break;
    case Pass2ErrorKind::OnnxRuntime: prefix = "ONNX Runtime error: "; break;
  }
  std::string out(prefix);
  out += detail;
  return out;
}

// Counts from the start on each call; for many offsets in rising order, Utf16Cursor does less
// work.
std::uint64_t byte_to_utf16_offset(std::string_view text, std::uint64_t byte) noexcept {
  if (text.empty()) return 0;
  return utf16_units(text, 0, floor_boundary(text, byte));
}

std::uint64_t Utf16Cursor::offset(std::uint64_t byte) noexcept {
  const std::uint64_t p = floor_boundary(text_, byte);
  // A step back is counted from the start and leaves the cache alone. For spans 0 to 10 and 5 to
  // 12 in ASCII text, offset(5) recounts 5 bytes, and offset(12) then adds just the 2 bytes after
  // 10.
  if (p < cached_byte_) return utf16_units(text_, 0, p);
  cached_utf16_ += utf16_units(text_, cached_byte_, p);
  // Must move together with cached_utf16_, which is the unit count up to exactly this byte.
  cached_byte_ = p;
  return cached_utf16_;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> sanitize_span_bounds(std::string_view text, std::uint64_t start,
                                                                              std::uint64_t end) noexcept {
  const std::uint64_t s = floor_boundary(text, start);
  const std::uint64_t e = ceil_boundary(text, end);
  // Rounding outward covers a partly hit character whole. An empty range on a boundary, or a start
  // at or past the end of the text, gives nullopt; an empty range inside a character widens to
  // that character.
  if (s < e) return std::pair{s, e};
  return std::nullopt;
}

}  // namespace quorvel::core
