// Internal to the validator pass: the shape of one keyed pattern step, the
// built-in patterns of each family and the helpers the families share.
#pragma once

#include "pass1/validators.hpp"

#include <expected>
#include <quorvel/text/regex.hpp>

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::core::pass1 {

using MatchList = std::expected<std::vector<text::Match>, text::RegexError>;

// Every match of a built-in pattern, left to right.
template <const text::LazyRegex& Pattern>
MatchList all_matches(const text::Subject& subject) {
  return Pattern->find_all(subject);
}

// One pattern of a keyed step. For every match (in text order) the span is
// the whole match (group 0) or one capture group; a group that did not take
// part skips the match. The check, when present, runs on the span's text.
//
// Steps whose numbers come in groups (IBAN, card) may have swallowed a
// following word or date as one more group. They name their pattern and the
// shorter readings of a span text instead of a match list: when the check
// fails, the readings are tried longest first, the first that passes is the
// candidate, and the search resumes right after it, so that a number
// directly after the accepted one is still found.
struct PatternStep {
  std::string_view key;  // validator key that enables the step
  // The step's matches: all_matches of its pattern, or a scanner that
  // yields exactly the pattern's matches in linear time.
  MatchList (*find)(const text::Subject& subject);
  std::size_t group = 0;
  bool (*check)(std::string_view span_text) = nullptr;
  EntityKind kind = EntityKind::OtherPii;
  RiskTier risk = RiskTier::Direct;
  bool pinned = false;
  // Byte lengths of the shorter readings of a span text, longest first;
  // used with `pattern` in place of `find`.
  std::vector<std::size_t> (*shorter_readings)(std::string_view span_text) = nullptr;
  const text::LazyRegex* pattern = nullptr;
};

std::expected<void, Pass1Error> run_pattern_step(const PatternStep& step, const text::Subject& subject,
                                                 CandidateList& out);

// Custom rules, then custom terms of the configuration (source manual).
std::expected<void, Pass1Error> run_custom_rules(const packs::MergedPackConfig& config, const text::Subject& subject,
                                                 CandidateList& out);
std::expected<void, Pass1Error> run_custom_terms(const packs::MergedPackConfig& config, const text::Subject& subject,
                                                 CandidateList& out);

// Contact and network identifiers.
extern const text::LazyRegex EMAIL_RE;
extern const text::LazyRegex PHONE_E164_RE;
extern const text::LazyRegex PHONE_US_RE;
extern const text::LazyRegex IPV4_RE;
extern const text::LazyRegex IPV6_RE;
extern const text::LazyRegex URL_TOKEN_RE;
extern const text::LazyRegex API_PREFIX_RE;
extern const text::LazyRegex API_KEY_FORMS_RE;
bool has_secret_entropy(std::string_view match) noexcept;
// Whether an IPV6_RE match holds eight groups, or at most seven around "::"
// (an IPv4 part counts as two).
bool is_ipv6_address(std::string_view address) noexcept;
// The matches of EMAIL_RE and of API_PREFIX_RE, found in linear time.
MatchList find_emails(const text::Subject& subject);
MatchList find_api_secrets(const text::Subject& subject);

// Bank, card, national and registration numbers.
extern const text::LazyRegex IBAN_RE;
extern const text::LazyRegex SWIFT_BIC_CTX_RE;
extern const text::LazyRegex CREDIT_CARD_RE;
extern const text::LazyRegex US_SSN_RE;
extern const text::LazyRegex US_EIN_CTX_RE;
extern const text::LazyRegex CA_SIN_CTX_RE;
extern const text::LazyRegex UK_NINO_RE;
extern const text::LazyRegex US_NPI_CTX_RE;
extern const text::LazyRegex UK_NHS_CTX_RE;
extern const text::LazyRegex EU_VAT_RE;
extern const text::LazyRegex CORP_REG_RE;
extern const text::LazyRegex CASE_DOCKET_RE;
extern const text::LazyRegex PARCEL_ID_RE;
extern const text::LazyRegex GENERIC_DOB_RE;
bool is_valid_us_ssn(std::string_view match) noexcept;
std::vector<std::size_t> iban_shorter_readings(std::string_view iban);
std::vector<std::size_t> card_shorter_readings(std::string_view card);

// Labelled party headers.
extern const text::LazyRegex GENERIC_HEADER_RE;
extern const text::LazyRegex LEGAL_HEADER_RE;
extern const text::LazyRegex COUNSEL_HEADER_RE;
extern const text::LazyRegex JUDGE_HEADER_RE;
extern const text::LazyRegex FINANCE_HEADER_RE;
extern const text::LazyRegex BENEFICIARY_HEADER_RE;
extern const text::LazyRegex COUNTERPARTY_HEADER_RE;
extern const text::LazyRegex TAX_ENTITY_HEADER_RE;
bool is_header_value(std::string_view value) noexcept;

}  // namespace quorvel::core::pass1
