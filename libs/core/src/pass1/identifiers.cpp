#include "pass1/identifiers.hpp"

#include "pass1/ascii.hpp"
#include "pass1/regex_scan.hpp"
#include "pass1/validators_steps.hpp"

#include <array>
#include <string>

namespace quorvel::core::pass1 {
namespace {

constexpr std::string_view kDetector = "identifiers";

constexpr std::string_view BE_IBAN_RE = R"((?i)\bBE\d{2}(?:[ -]?\d{4}){3}\b)";
constexpr std::string_view PHONE_INTL_RE = R"((?:\+32|0032)(?:[ .-]*\(0\))?[ .-]*[1-9](?:[ .-]*\d){7,8}\b)";
constexpr std::string_view PHONE_MOBILE_RE = R"(\b04[5-9]\d(?:[ ./-]?\d{2}){3}\b)";
constexpr std::string_view PHONE_LANDLINE_RE =
    R"(\b(?:0[2349](?:[ .-]\d{3}[ .-]\d{2}[ .-]\d{2}|[ .-]\d{2}[ .-]\d{2}[ .-]\d{3}|/\d{3}[ .-]?\d{2}[ .-]?\d{2})|0(?:1[0-69]|5\d|6[013-57-9]|71|8[0-79])(?:[ .-]\d{2}[ .-]\d{2}[ .-]\d{2}|/\d{2}[ .-]?\d{2}[ .-]?\d{2}))\b)";

struct Pass {
  MatchList (*find)(const text::Subject& subject);
  EntityKind kind;
  bool (*check)(std::string_view);  // nullptr: every match counts
};

constinit const text::LazyRegex iban_re{BE_IBAN_RE};
constinit const text::LazyRegex phone_intl_re{PHONE_INTL_RE};
constinit const text::LazyRegex phone_mobile_re{PHONE_MOBILE_RE};
constinit const text::LazyRegex phone_landline_re{PHONE_LANDLINE_RE};

// E-mail addresses: the validator pass's EMAIL_RE is this detector's pattern
// too, found by its linear scanner (a backtracking search re-reads a long run
// of address characters such as "1.1.1..." from every word start inside it).
constexpr std::array<Pass, 5> kPasses{{
    {all_matches<iban_re>, EntityKind::Iban, is_valid_be_iban},
    {find_emails, EntityKind::Email, nullptr},
    {all_matches<phone_intl_re>, EntityKind::Phone, nullptr},
    {all_matches<phone_mobile_re>, EntityKind::Phone, nullptr},
    {all_matches<phone_landline_re>, EntityKind::Phone, nullptr},
}};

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
  std::vector<RawCandidate> out;
  for (const Pass& pass : kPasses) {
    auto matches = pass.find(subject);
    if (!matches) return std::unexpected(Pass1Error{std::string(kDetector), std::move(matches.error())});
    for (const text::Match& m : *matches) {
      if (pass.check && !pass.check(m.str(text))) continue;
      out.push_back(rule_candidate(pass.kind, RiskTier::Direct, m.start(), m.end()));
    }
  }
  return out;
}

}  // namespace quorvel::core::pass1
