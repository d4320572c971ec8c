// The detection vocabulary shared by every detector, the neural engines, the
// merger and the tagger, and the byte/UTF-16 offset arithmetic used at the
// boundary to the user interface.
//
//   RawCandidate c{.start = m.start(), .end = m.end(), .risk = RiskTier::Direct,
//                  .source = SpanSource::Pass1, .kind = EntityKind::Niss};
//   std::string_view json_name = entity_kind_name(EntityKind::Niss);   // "NISS"
//   Utf16Cursor cursor(text);
//   for (auto& s : spans_in_text_order) s.start_utf16 = cursor.offset(s.start_byte);
//
// The JSON forms (kind names, key order of a DetectedSpan) live in
// <quorvel/core/types_json.hpp>, which pulls in the JSON library.
//
// The numeric order of EntityKind is fixed: other components index their
// own per-kind tables by it.
#pragma once

#include <quorvel/core/calendar.hpp>
#include <quorvel/packs/packs.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel::core {

enum class EntityKind : std::uint8_t {
  PatientName = 0,
  DoctorName = 1,
  RelativeName = 2,
  PersonName = 3,
  Niss = 4,
  Riziv = 5,
  Iban = 6,
  Phone = 7,
  Email = 8,
  DossierId = 9,
  Address = 10,
  Municipality = 11,
  Hospital = 12,
  Employer = 13,
  DobAge = 14,
  ClinicalDate = 15,
  OtherPii = 16,
  Organization = 17,
  Username = 18,
  IpAddress = 19,
  UrlToken = 20,
  ApiSecret = 21,
  Npi = 22,
  NhsNumber = 23,
  Party = 24,
  OpposingCounsel = 25,
  Judge = 26,
  CaseNumber = 27,
  ParcelId = 28,
  VatNumber = 29,
  CorporateReg = 30,
  AccountHolder = 31,
  Beneficiary = 32,
  Counterparty = 33,
  TaxEntity = 34,
  SwiftBic = 35,
  CreditCard = 36,
  Ssn = 37,
  Ein = 38,
  Sin = 39,
  Nino = 40,
  StudentName = 41,
  GuardianName = 42,
  TeacherName = 43,
  SchoolName = 44,
  StudentId = 45,
  ClassCode = 46,
};

inline constexpr std::size_t kEntityKindCount = 47;

enum class RiskTier : std::uint8_t { Direct = 0, Indirect = 1 };

// Where a finding came from: the rule-based pass, a neural engine, or the
// user (a span added by hand, or a match of the pack's custom rules/terms).
enum class SpanSource : std::uint8_t { Pass1 = 0, Pass2 = 1, Manual = 2 };

enum class ClinicalDateMode : std::uint8_t { MonthYear = 0, Relative = 1 };

// Every kind, in numeric order.
const std::array<EntityKind, kEntityKindCount>& all_entity_kinds() noexcept;

// Upper snake case, as written in JSON ("PATIENT_NAME").
std::string_view entity_kind_name(EntityKind kind) noexcept;
// Upper camel case, the key of a pack's placeholder_prefix_map ("PatientName").
std::string_view entity_kind_key(EntityKind kind) noexcept;
// The word the tagger puts in the kind's tags ("PATIENT", "AGE", "ORG").
std::string_view entity_kind_tag_word(EntityKind kind) noexcept;
// Indirect for municipality..organization, school name and class code.
RiskTier default_risk(EntityKind kind) noexcept;
// The 21 identifier kinds (NISS, RIZIV, IBAN, PHONE, EMAIL, ...) that
// protected terms never remove and the merger's false-positive tests never drop.
bool is_structured_kind(EntityKind kind) noexcept;
// Exact, case-sensitive lookup of a JSON name.
std::optional<EntityKind> entity_kind_from_name(std::string_view name) noexcept;

std::string_view risk_tier_name(RiskTier risk) noexcept;           // "direct" / "indirect"
std::string_view span_source_name(SpanSource source) noexcept;     // "pass1" / "pass2" / "manual"
std::string_view clinical_date_mode_name(ClinicalDateMode mode) noexcept;  // "month_year" / "relative"
std::optional<ClinicalDateMode> clinical_date_mode_from_name(std::string_view name) noexcept;

// One finding of a detector or engine before merging. Offsets are UTF-8 byte
// offsets into the text the detector was given, `end` exclusive; they may
// fall inside a character or be empty (the scrub clamps and drops those).
struct RawCandidate {
  std::optional<std::string> replacement;  // fixed by the detector (age bracket, relative date)
  std::optional<std::string> label;        // prefix chosen by the detector (a doctor's specialty)
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  float confidence = 1.0f;
  RiskTier risk = RiskTier::Direct;
  bool pinned = false;  // exempt from the allowlist and the merger's false-positive filters
  SpanSource source = SpanSource::Pass1;
  EntityKind kind = EntityKind::OtherPii;

  friend bool operator==(const RawCandidate&, const RawCandidate&) = default;
};

// One finding as it leaves the engine, as the vault and the UI hold it.
// Offsets lie on character boundaries of the scrubbed input text.
struct DetectedSpan {
  std::string id;  // UUID v4, 36-character lower-case hyphenated form
  std::uint64_t start_byte = 0;
  std::uint64_t end_byte = 0;
  std::uint64_t start_utf16 = 0;
  std::uint64_t end_utf16 = 0;
  EntityKind kind = EntityKind::OtherPii;
  RiskTier risk = RiskTier::Direct;
  SpanSource source = SpanSource::Pass1;
  float confidence = 1.0f;
  std::string replacement;  // what stands for the span in the clean text
  bool active = true;       // only active spans are replaced and counted

  friend bool operator==(const DetectedSpan&, const DetectedSpan&) = default;
};

// The input settings of one scrub.
struct ScrubOptions {
  // Absent: the built-in medical pack with its be-gp preset.
  std::optional<packs::MergedPackConfig> pack;
  // Anchor of age brackets and relative dates.
  CalendarDate reference_date;
  ClinicalDateMode clinical_date_mode = ClinicalDateMode::MonthYear;
  // Set by the command layer; the engine never reads it.
  std::uint8_t language = 0;
};

enum class Pass2ErrorKind : std::uint8_t { ModelNotFound, ConfigParse, Tokenizer, OnnxRuntime };

// The error of the neural pass. `detail` is appended to the display text.
struct Pass2Error {
  Pass2ErrorKind kind = Pass2ErrorKind::OnnxRuntime;
  std::string detail;

  static Pass2Error model_not_found(std::string detail);
  static Pass2Error config_parse(std::string detail);
  static Pass2Error tokenizer(std::string detail);
  static Pass2Error onnx_runtime(std::string detail);

  // E.g. "tokenizer error: unknown model type".
  [[nodiscard]] std::string message() const;

  friend bool operator==(const Pass2Error&, const Pass2Error&) = default;
};

// UTF-16 offset of a byte position: the position is floored to a character
// boundary and clamped to the text (a byte past the end means the whole
// text). Never fails.
std::uint64_t byte_to_utf16_offset(std::string_view text, std::uint64_t byte) noexcept;

// byte_to_utf16_offset with a cache, for converting many positions of one
// text in ascending order in one pass. A position behind the cache is counted
// from the start without disturbing the cache. Borrows the text.
class Utf16Cursor {
 public:
  explicit Utf16Cursor(std::string_view text) noexcept : text_(text) {}
  std::uint64_t offset(std::uint64_t byte) noexcept;

 private:
  std::string_view text_;
  std::uint64_t cached_byte_ = 0;
  std::uint64_t cached_utf16_ = 0;
};

// Widens [start, end) outward to whole characters and clamps it to the text;
// nullopt when the result is empty or inverted.
std::optional<std::pair<std::uint64_t, std::uint64_t>> sanitize_span_bounds(std::string_view text, std::uint64_t start,
                                                                              std::uint64_t end) noexcept;

}  // namespace quorvel::core
