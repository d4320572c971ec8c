// The "be_iban" detector: Belgian IBANs, e-mail addresses and Belgian
// telephone numbers (international, mobile, landline by zone).
#include "pass1/identifiers.hpp"

#include "pass1/ascii.hpp"
#include "pass1/regex_scan.hpp"
#include "pass1/validators_steps.hpp"

#include <array>
#include <string>

namespace quorvel::core::pass1 {
namespace {

constinit const text::LazyRegex BE_IBAN_RE{R"((?i)\bBE\d{2}(?:[ -]?\d{4}){3}\b)"};
constinit const text::LazyRegex PHONE_INTL_RE{R"((?:\+32|0032)(?:[ .-]*\(0\))?[ .-]*[1-9](?:[ .-]*\d){7,8}\b)"};
constinit const text::LazyRegex PHONE_MOBILE_RE{R"(\b04[5-9]\d(?:[ ./-]?\d{2}){3}\b)"};
constinit const text::LazyRegex PHONE_LANDLINE_RE{
    R"(\b(?:0[2349](?:[ .-]\d{3}[ .-]\d{2}[ .-]\d{2}|[ .-]\d{2}[ .-]\d{2}[ .-]\d{3}|/\d{3}[ .-]?\d{2}[ .-]?\d{2})|0(?:1[0-69]|5\d|6[013-57-9]|71|8[0-79])(?:[ .-]\d{2}[ .-]\d{2}[ .-]\d{2}|/\d{2}[ .-]?\d{2}[ .-]?\d{2}))\b)"};

using enum EntityKind;

// The validator pass's step rows, in this order. run_pass1 runs them all
// when "be_iban" is enabled, so the key only names the detector in a search
// error. E-mail addresses: the validator pass's EMAIL_RE is this detector's
// pattern too, found by its linear scanner (a backtracking search re-reads a
// long run of address characters such as "1.1.1..." from every word start
// inside it).
const std::array kSteps = {
    // key, matches, group, check, kind, risk, pinned
    PatternStep{"identifiers", all_matches<BE_IBAN_RE>, 0, is_valid_be_iban, Iban, RiskTier::Direct, false},
    PatternStep{"identifiers", find_emails, 0, nullptr, Email, RiskTier::Direct, false},
    PatternStep{"identifiers", all_matches<PHONE_INTL_RE>, 0, nullptr, Phone, RiskTier::Direct, false},
    PatternStep{"identifiers", all_matches<PHONE_MOBILE_RE>, 0, nullptr, Phone, RiskTier::Direct, false},
    PatternStep{"identifiers", all_matches<PHONE_LANDLINE_RE>, 0, nullptr, Phone, RiskTier::Direct, false},
};

}  // namespace

bool is_valid_be_iban(std::string_view s) {
  std::string iban;
  for (char c : s) {
    if (is_ascii_alnum(c)) iban += ascii_upper(c);
  }
  // "BE" and fourteen digits, then the ISO 13616 mod-97 check.
  if (iban.size() != 16 || !iban.starts_with("BE") || !all_ascii_digits(std::string_view(iban).substr(2))) {
    return false;
  }
  return is_valid_iban(iban);
}

Candidates detect_identifiers(std::string_view text) {
  const text::Subject subject(text);
  CandidateList out;
  for (const PatternStep& step : kSteps) {
    if (auto ran = run_pattern_step(step, subject, out); !ran) return std::unexpected(std::move(ran.error()));
  }
  return out;
}

}  // namespace quorvel::core::pass1
