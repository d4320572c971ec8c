// The validator pass: national identifiers, then the keyed steps in the
// fixed order of kSteps, then the configuration's custom rules and terms.

#include "pass1/validators.hpp"

#include "pass1/eu_ids.hpp"
#include "pass1/na_ids.hpp"
#include "pass1/regex_scan.hpp"
#include "pass1/validators_school.hpp"
#include "pass1/validators_steps.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <array>

namespace quorvel::core::pass1 {
namespace {

using enum EntityKind;
constexpr RiskTier kDirect = RiskTier::Direct;
constexpr RiskTier kIndirect = RiskTier::Indirect;

// The keyed steps in their fixed order. Rows sharing a key form one step and
// run one after the other, each pattern over the whole text.
const std::array kSteps = {
    // key, matches, group, check, kind, risk, pinned[, shorter readings, pattern]
    PatternStep{"email", find_emails, 0, nullptr, Email, kDirect, false},
    PatternStep{"phone", all_matches<PHONE_E164_RE>, 0, nullptr, Phone, kDirect, false},
    PatternStep{"phone", all_matches<PHONE_US_RE>, 0, nullptr, Phone, kDirect, false},
    PatternStep{"ipv4", all_matches<IPV4_RE>, 0, nullptr, IpAddress, kDirect, false},
    PatternStep{"ipv6", all_matches<IPV6_RE>, 0, is_ipv6_address, IpAddress, kDirect, false},
    PatternStep{"url_token", all_matches<URL_TOKEN_RE>, 2, nullptr, UrlToken, kDirect, false},
    PatternStep{"api_secret", find_api_secrets, 0, has_secret_entropy, ApiSecret, kDirect, false},
    PatternStep{"iban", nullptr, 1, is_valid_iban, Iban, kDirect, false, iban_shorter_readings, &IBAN_RE},
    PatternStep{"swift_bic", all_matches<SWIFT_BIC_CTX_RE>, 1, nullptr, SwiftBic, kDirect, false},
    PatternStep{"credit_card", nullptr, 0, passes_luhn, CreditCard, kDirect, false, card_shorter_readings,
                &CREDIT_CARD_RE},
    PatternStep{"us_ssn", all_matches<US_SSN_RE>, 0, is_valid_us_ssn, Ssn, kDirect, false},
    PatternStep{"us_ein", all_matches<US_EIN_CTX_RE>, 1, nullptr, Ein, kDirect, false},
    PatternStep{"ca_sin", all_matches<CA_SIN_CTX_RE>, 1, passes_luhn, Sin, kDirect, false},
    PatternStep{"uk_nino", all_matches<UK_NINO_RE>, 0, nullptr, Nino, kDirect, false},
    PatternStep{"us_npi", all_matches<US_NPI_CTX_RE>, 1, is_valid_us_npi, Npi, kDirect, false},
    PatternStep{"uk_nhs", all_matches<UK_NHS_CTX_RE>, 1, is_valid_uk_nhs, NhsNumber, kDirect, false},
    PatternStep{"eu_vat", all_matches<EU_VAT_RE>, 0, nullptr, VatNumber, kDirect, false},
    PatternStep{"corporate_reg", all_matches<CORP_REG_RE>, 0, nullptr, CorporateReg, kDirect, false},
    PatternStep{"case_docket", all_matches<CASE_DOCKET_RE>, 0, nullptr, CaseNumber, kDirect, false},
    PatternStep{"parcel_id", all_matches<PARCEL_ID_RE>, 0, nullptr, ParcelId, kDirect, false},
    PatternStep{"generic_dob", all_matches<GENERIC_DOB_RE>, 1, nullptr, DobAge, kIndirect, false},
    // Labelled lines: group 1 must keep two bytes once trimmed; pinned, with
    // the default risk of the kind (direct for all of them).
    PatternStep{"generic_headers", all_matches<GENERIC_HEADER_RE>, 1, is_header_value, PersonName, kDirect, true},
    PatternStep{"legal_headers", all_matches<LEGAL_HEADER_RE>, 1, is_header_value, Party, kDirect, true},
    PatternStep{"legal_headers", all_matches<COUNSEL_HEADER_RE>, 1, is_header_value, OpposingCounsel, kDirect, true},
    PatternStep{"legal_headers", all_matches<JUDGE_HEADER_RE>, 1, is_header_value, Judge, kDirect, true},
    PatternStep{"finance_headers", all_matches<FINANCE_HEADER_RE>, 1, is_header_value, AccountHolder, kDirect, true},
    PatternStep{"finance_headers", all_matches<BENEFICIARY_HEADER_RE>, 1, is_header_value, Beneficiary, kDirect, true},
    PatternStep{"finance_headers", all_matches<COUNTERPARTY_HEADER_RE>, 1, is_header_value, Counterparty, kDirect, true},
    PatternStep{"finance_headers", all_matches<TAX_ENTITY_HEADER_RE>, 1, is_header_value, TaxEntity, kDirect, true},
    // School fields: pinned, so that marks-and-grades filters never drop them.
    PatternStep{"school_student_id", find_school_student_ids, 0, nullptr, StudentId, kDirect, true},
    PatternStep{"school_dob", all_matches<SCHOOL_DOB_RE>, 1, nullptr, DobAge, kIndirect, true},
    PatternStep{"school_class", find_school_class_colon, 0, nullptr, ClassCode, kIndirect, true},
    PatternStep{"school_class", find_school_class_space, 0, nullptr, ClassCode, kIndirect, true},
    PatternStep{"school_portal_url", find_school_portal_urls, 0, nullptr, UrlToken, kDirect, true},
    PatternStep{"school_headers", find_school_header_values<SCHOOL_STUDENT_HEADER_RE>, 0, nullptr, StudentName, kDirect, true},
    PatternStep{"school_headers", find_school_header_values<SCHOOL_GUARDIAN_HEADER_RE>, 0, nullptr, GuardianName, kDirect, true},
    PatternStep{"school_headers", find_school_header_values<SCHOOL_TEACHER_HEADER_RE>, 0, nullptr, TeacherName, kDirect, true},
    PatternStep{"school_headers", find_school_header_values<SCHOOL_NAME_HEADER_RE>, 0, nullptr, SchoolName, kIndirect, true},
    PatternStep{"school_headers", all_matches<SCHOOL_INSTITUTION_RE>, 0, nullptr, SchoolName, kIndirect, true},
    PatternStep{"school_headers", all_matches<SCHOOL_PHONE_CTX_RE>, 1, nullptr, Phone, kDirect, true},
};

// Start and end are byte offsets into the whole text. Everything but the kind, the risk and the
// pinned flag keeps the defaults of rule_candidate, so a new column in the table has no effect on
// candidates until it is copied here.
RawCandidate candidate(const PatternStep& step, std::size_t start, std::size_t end) {
  RawCandidate c = rule_candidate(step.kind, step.risk, start, end);
  c.pinned = step.pinned;
  return c;
}

// Match by match, since an accepted shorter reading moves the place where
// the search goes on.
std::expected<void, Pass1Error> run_rereading_step(const PatternStep& step, const text::Subject& subject,
                                                   CandidateList& out) {
  // Rows that come here have a null find and must set pattern, check and shorter_readings, since
  // all three are used below without a null test.
  const text::Regex& pattern = step.pattern->get();
  const std::string_view text = subject.text();
  std::size_t pos = 0;
  // The loop ends when the search finds nothing more or pos has passed the end of the text. Each
  // round has to move pos forward, or the same match would be found again without end.
  while (pos <= text.size()) {
    auto found = pattern.find_at(subject, pos);
    // Candidates accepted before the failure are already in out; the caller must discard the list
    // when it gets an error, as detect_pack_validators does.
    if (!found) return std::unexpected(Pass1Error{std::string(step.key), std::move(found.error())});
    // Two layers: the outer value tells whether the search itself worked, the inner one whether
    // there was a match. An empty inner value is the normal end of the step.
    if (!*found) break;
    const text::Match& m = **found;
    pos = std::max(m.end(), pos + 1);  // the step's patterns never match empty text
    const auto span = m.group(step.group);
    if (!span) continue;
    const std::string_view span_text = text.substr(span->start, span->size());
    // The full reading has priority. When it passes, no shorter one is tried and the search goes
    // on after the whole match.
    if (step.check(span_text)) {
      out.push_back(candidate(step, span->start, span->end));
      continue;
    }
    // Lengths are tried in the order given and the first that passes wins, so shorter_readings
    // decides which reading is preferred. Each is a prefix of the span, counted in bytes. It must
    // be above zero, so that pos advances, and no longer than the span, because substr would cut
    // an excess length silently while the candidate's end would not. If none passes, the match
    // yields nothing and the search goes on after it.
    for (std::size_t length : step.shorter_readings(span_text)) {
      if (step.check(span_text.substr(0, length))) {
        out.push_back(candidate(step, span->start, span->start + length));
        // Goes back to the end of the accepted part, so that a number starting in the dropped tail
        // can still be found. For a match and span from 10 to 34 with an accepted length of 20,
        // the candidate is 10 to 30 and the search resumes at 30 instead of 34.
        pos = span->start + length;
        break;
      }
    }
  }
  return {};
}

}  // namespace

// Runs one row of the table and appends what it accepts to out. Rows that share a key are separate
// calls and don't see each other's results, so text matched by two rows gives two candidates.
std::expected<void, Pass1Error> run_pattern_step(const PatternStep& step, const text::Subject& subject,
                                                 CandidateList& out) {
  // Has to come before the call to find, which is null in the rows that have shorter readings.
  if (step.shorter_readings != nullptr) return run_rereading_step(step, subject, out);
  auto matches = step.find(subject);
  // The error carries the row's key as detector name, so a failure in "legal_headers" does not
  // tell which of the rows with that key hit it.
  if (!matches) return std::unexpected(Pass1Error{std::string(step.key), std::move(matches.error())});
  const std::string_view text = subject.text();
  for (const text::Match& m : *matches) {
    const auto span = m.group(step.group);
    // A group that took no part in the match has no span, and the match is passed over.
    if (!span) continue;
    // A null check accepts each match as it stands. Otherwise the check sees just the text of the
    // row's group: with group 1, whatever the pattern matched around it, such as a label, is
    // neither checked nor covered by the candidate.
    if (step.check == nullptr || step.check(text.substr(span->start, span->size()))) {
      out.push_back(candidate(step, span->start, span->end));
    }
  }
  return {};
}

// Collects the candidates of all validators in one list whose order matters, because earlier
// candidates win ties in the merger. Moving a stage or a row of kSteps can therefore change which
// kind a piece of text ends up with.
Candidates detect_pack_validators(std::string_view text, const packs::MergedPackConfig& config) {
  const text::Subject subject(text);
  CandidateList out;
  // The European and then the North-American national identifiers come
  // first, ahead of the keyed steps.
  for (auto detect : {detect_eu_national_ids, detect_na_ids}) {
    // No key is tested here: both detectors get the configuration and decide for themselves which
    // of their families run.
    auto found = detect(text, config);
    if (!found) return std::unexpected(std::move(found.error()));
    append(out, std::move(*found));
  }

  // The order is that of the table, whatever order the configuration names its keys in. Rows
  // sharing a key are switched on and off together.
  for (const PatternStep& step : kSteps) {
    if (!config.has_validator(step.key)) continue;
    if (auto ran = run_pattern_step(step, subject, out); !ran) return std::unexpected(std::move(ran.error()));
  }

  // Custom rules and then custom terms come last and depend on no validator key, so they are run
  // even when each keyed step is disabled. On a tie, a built-in candidate found above stands ahead
  // of them.
  if (auto ran = run_custom_rules(config, subject, out); !ran) return std::unexpected(std::move(ran.error()));
  if (auto ran = run_custom_terms(config, subject, out); !ran) return std::unexpected(std::move(ran.error()));
  return out;
}

}  // namespace quorvel::core::pass1
