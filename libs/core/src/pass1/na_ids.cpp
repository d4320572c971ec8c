/*
 * Finds United States and Canadian bank, tax, health and licence numbers by walking a table in
 * which each row joins a pattern to the tests its matches must pass. detect_na_ids skips rows
 * whose key is not enabled in the configuration, scans the text with the others, and sends each
 * match through passes_guards. That function applies the row's guards, then its context words,
 * then its check function, and the first refusal drops the match. Surviving spans become
 * candidates with the row's kind and replacement text, in table order. Loose patterns rely on
 * context words or checks, so changing a pattern means looking at the rest of its row too.
 */
#include "pass1/na_ids.hpp"

#include "pass1/ascii.hpp"
#include "pass1/eu_ids.hpp"
#include "pass1/regex_scan.hpp"
#include "pass1/validators_steps.hpp"

#include <quorvel/core/calendar.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <array>
#include <string>

namespace quorvel::core::pass1 {
namespace {

using text::Regex;

constinit const text::LazyRegex ABA_ROUTING_RE{R"(\b\d{9}\b)"};
// Group 1 is the transit number, group 2 the institution and group 3 the account, as in the
// labelled form below.
constinit const text::LazyRegex CA_EFT_COMPACT_RE{R"(\b(\d{5})[- ](\d{3})[- ](\d{7,12})\b)"};
// The lazy gaps between the fields hold at most 40 characters and no line break, so labels from
// unrelated lines are not joined through them.
constinit const text::LazyRegex CA_EFT_LABELED_TI_RE{
    R"((?i)\b(?:transit|succursale)\s*(?:no\.?|number|#|:)?\s*(\d{5})\b[^\r\n]{0,40}?\binstitution\s*(?:no\.?|number|#|:)?\s*(\d{3})\b[^\r\n]{0,40}?\b(?:account|acct\.?|compte)\s*(?:no\.?|number|#|:)?\s*(\d{7,12})\b)"};
// The same fields with the institution first, so the institution is group 1 here and not group 2.
// The rows must name the right group.
constinit const text::LazyRegex CA_EFT_LABELED_IT_RE{
    R"((?i)\binstitution\s*(?:no\.?|number|#|:)?\s*(\d{3})\b[^\r\n]{0,40}?\b(?:transit|succursale)\s*(?:no\.?|number|#|:)?\s*(\d{5})\b[^\r\n]{0,40}?\b(?:account|acct\.?|compte)\s*(?:no\.?|number|#|:)?\s*(\d{7,12})\b)"};
// "account" alone needs "number", "no", "#" or ":" behind it, while "checking account" and the
// like may be followed directly by the number. Group 1 starts and ends with a digit and may hold
// blanks and hyphens between.
constinit const text::LazyRegex US_BANK_ACCOUNT_RE{
    R"((?i)\b(?:(?:checking|savings|bank|direct\s+deposit)\s+account(?:\s*(?:number|no\.?|#))?|account\s*(?:number|no\.?|#|:)|acct\.?\s*(?:number|no\.?|#|:))\s*[:#]?\s*([0-9][0-9 \-]{4,21}[0-9])\b)"};
// Anchored at both ends because it judges a whole candidate, not a text: 2024-01-31 has eight
// digits and would otherwise pass as an account number.
constinit const text::LazyRegex DATE_LIKE_RE{R"(^(?:(?:19|20)\d{2}-\d{2}-\d{2}|\d{2}-\d{2}-(?:19|20)\d{2})$)"};
constinit const text::LazyRegex NANP_PHONE_LIKE_RE{R"(^(?:1[- ])?[2-9]\d{2}[- ][2-9]\d{2}[- ]\d{4}$)"};
constinit const text::LazyRegex US_ITIN_FMT_RE{R"(\b(9\d{2})[- ](\d{2})[- ](\d{4})\b)"};
constinit const text::LazyRegex US_ITIN_BARE_RE{R"(\b(9\d{8})\b)"};
constinit const text::LazyRegex US_MBI_HYPHEN_RE{
    R"((?i)\b[1-9][AC-HJKMNPQRT-Y][0-9AC-HJKMNPQRT-Y][0-9]-[AC-HJKMNPQRT-Y][0-9AC-HJKMNPQRT-Y][0-9]-[AC-HJKMNPQRT-Y]{2}[0-9]{2}\b)"};
constinit const text::LazyRegex US_MBI_COMPACT_RE{
    R"((?i)\b[1-9][AC-HJKMNPQRT-Y][0-9AC-HJKMNPQRT-Y][0-9][AC-HJKMNPQRT-Y][0-9AC-HJKMNPQRT-Y][0-9][AC-HJKMNPQRT-Y]{2}[0-9]{2}\b)"};
// The two letters at the end are optional. There is no check function for this number, so its row
// depends on a context word.
constinit const text::LazyRegex CA_OHIP_RE{R"((?i)\b\d{4}[- ]\d{3}[- ]\d{3}(?:[- ]?[A-Z]{2})?\b)"};
constinit const text::LazyRegex CA_RAMQ_RE{R"((?i)\b[A-Z]{4}\s?\d{4}\s?\d{4}\b)"};
constinit const text::LazyRegex CA_BC_PHN_RE{R"(\b9\d{3}[- ]?\d{3}[- ]?\d{3}\b)"};
// Also fits plain words behind the label, as case is ignored; is_valid_na_gov_id_token refuses
// those without a digit.
constinit const text::LazyRegex NA_DL_RE{
    R"((?i)\b(?:driver['’]?s?\s+license|drivers\s+license|dl\s*(?:#|:|no\.?|number)|permis\s+de\s+conduire)(?:\s*(?:no\.?|number|#))?\s*[:#]?\s*([A-Z0-9](?:[A-Z0-9\-]{4,18})[A-Z0-9])\b)"};
constinit const text::LazyRegex NA_PASSPORT_RE{
    R"((?i)\b(?:passport(?:\s*(?:no\.?|number|#))?|passeport(?:\s*(?:no\.?|num[ée]ro|#))?)\s*[:#]?\s*([A-Z0-9]{6,15})\b)"};

constexpr std::array<std::string_view, 9> kRoutingWords = {"routing", "aba",  "rtn",  "transit", "wire",
                                                           "ach",     "direct deposit", "bank", "fedwire"};
constexpr std::array<std::string_view, 16> kEftWords = {
    "eft",     "void cheque", "void check",  "specimen",   "cheque", "check", "direct deposit", "depot direct",
    "transit", "institution", "succursale", "compte",     "bank",   "banque", "payroll",       "paie"};
constexpr std::array<std::string_view, 6> kItinWords = {"itin",    "tax id", "taxpayer id", "taxpayer identification",
                                                        "individual taxpayer", "tin"};
constexpr std::array<std::string_view, 4> kMbiWords = {"medicare", "mbi", "cms", "beneficiary"};
constexpr std::array<std::string_view, 5> kOhipWords = {"ohip", "health card", "health number", "carte sante",
                                                        "ontario health"};
constexpr std::array<std::string_view, 6> kRamqWords = {"ramq", "assurance maladie", "carte soleil",
                                                        "nam",  "health card",       "carte sante"};
constexpr std::array<std::string_view, 6> kBcWords = {"phn", "personal health", "msp", "carecard", "health number",
                                                      "bc services card"};

// Guards of a family row; each named guard must pass.
enum Guard : unsigned {
  kBoundaries = 1u << 0,
  kPhoneIban = 1u << 1,
  // Refuses digits that are the visible tail of a masked value, as in "****123456".
  kMask = 1u << 2,
  kBankAccountShape = 1u << 3,  // not date-like, not phone-like, 6-17 digits
};

// One pattern with its guards and its output. Rows may share a key, and enabling that key runs all
// of them.
struct NaRow {
  std::string_view key;
  const text::LazyRegex* re;
  // Only the first span_count entries are read; the rest are filler zeros and do not mean the
  // whole match.
  std::array<std::size_t, 3> spans;  // capture groups of the candidates (0: the whole match)
  std::size_t span_count;
  unsigned guards;
  // Must name the group with the institution number in this row's own pattern, since the two
  // labelled forms number it differently.
  std::size_t institution_group;  // 0: no institution-number guard
  std::span<const std::string_view> context;  // empty: no context word needed
  // Counted in characters, not bytes, and unused when context is empty.
  std::size_t window;
  // Null when the number has no test of its own. It gets the span as written, separators included.
  bool (*check)(std::string_view) noexcept;
  std::string_view replacement;
  EntityKind kind;
};

using enum EntityKind;

// Row order is the order of the candidates. A form with telling separators may go without context,
// while its bare form needs a word nearby: compare the two us_itin rows and the two us_mbi rows.
// The labelled EFT patterns contain their own labels and so need no context words. Different
// numbers share a kind, and the replacement text is what tells them apart.
const std::array kRows = {
    NaRow{"us_aba_routing", &ABA_ROUTING_RE, {0}, 1, kBoundaries | kPhoneIban | kMask, 0, kRoutingWords, 64,
          is_valid_us_aba_routing, "[ABA_ROUTING]", Iban},
    NaRow{"ca_eft_bank", &CA_EFT_COMPACT_RE, {0}, 1, kBoundaries, 2, kEftWords, 64, nullptr, "[CA_EFT]", Iban},
    NaRow{"ca_eft_bank", &CA_EFT_LABELED_TI_RE, {1, 2, 3}, 3, 0, 2, {}, 0, nullptr, "[CA_EFT]", Iban},
    NaRow{"ca_eft_bank", &CA_EFT_LABELED_IT_RE, {1, 2, 3}, 3, 0, 1, {}, 0, nullptr, "[CA_EFT]", Iban},
    NaRow{"us_bank_account", &US_BANK_ACCOUNT_RE, {1}, 1, kBoundaries | kMask | kPhoneIban | kBankAccountShape, 0, {},
          0, nullptr, "[BANK_ACCOUNT]", Iban},
    NaRow{"us_itin", &US_ITIN_FMT_RE, {0}, 1, kBoundaries | kPhoneIban, 0, {}, 0, is_valid_us_itin, "[ITIN]", Ssn},
    NaRow{"us_itin", &US_ITIN_BARE_RE, {0}, 1, kBoundaries | kPhoneIban, 0, kItinWords, 48, is_valid_us_itin, "[ITIN]",
          Ssn},
    NaRow{"us_mbi", &US_MBI_HYPHEN_RE, {0}, 1, kBoundaries, 0, {}, 0, is_valid_us_mbi, "[MBI]", NhsNumber},
    NaRow{"us_mbi", &US_MBI_COMPACT_RE, {0}, 1, kBoundaries, 0, kMbiWords, 48, is_valid_us_mbi, "[MBI]", NhsNumber},
    NaRow{"ca_health_id", &CA_OHIP_RE, {0}, 1, kBoundaries | kPhoneIban, 0, kOhipWords, 48, nullptr, "[OHIP]",
          NhsNumber},
    NaRow{"ca_health_id", &CA_RAMQ_RE, {0}, 1, kBoundaries, 0, kRamqWords, 48, is_valid_ca_ramq, "[RAMQ]", NhsNumber},
    NaRow{"ca_health_id", &CA_BC_PHN_RE, {0}, 1, kBoundaries | kPhoneIban, 0, kBcWords, 48, is_valid_ca_bc_phn,
          "[BC_PHN]", NhsNumber},
    NaRow{"na_gov_id", &NA_DL_RE, {1}, 1, kBoundaries | kMask, 0, {}, 0, is_valid_na_gov_id_token,
          "[DRIVER_LICENSE]", Niss},
    NaRow{"na_gov_id", &NA_PASSPORT_RE, {1}, 1, kBoundaries | kMask, 0, {}, 0, is_valid_na_gov_id_token, "[PASSPORT]",
          Niss},
};

// Upper-cased ASCII letters and digits, at most `max` (more gives max + 1
// characters, which no check accepts).
std::string ascii_alnum_upper(std::string_view s, std::size_t max) {
  std::string out;
  for (char c : s) {
    if (!is_ascii_alnum(c)) continue;
    // Stops once max + 1 characters are held, so an overlong span fails the callers' exact size
    // test instead of passing as a cut-off prefix.
    if (out.size() > max) break;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

bool in_range(int v, int lo, int hi) noexcept { return v >= lo && v <= hi; }

// Tests ASCII bytes only, which makes it usable for stepping back through UTF-8: no byte of a
// multi-byte character equals one of these.
bool is_line_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The three-digit institution number reads as 1-999.
bool has_valid_institution(std::string_view group) noexcept {
  if (group.empty()) return false;
  int n = 0;
  for (char c : group) {
    if (!is_ascii_digit(c)) return false;
    // Cannot overflow for the patterns here, whose institution groups are three digits long. "003"
    // reads as 3 and passes; "000" reads as 0 and is refused.
    n = n * 10 + digit(c);
  }
  return in_range(n, 1, 999);
}

// The digit count alone lets through dates and telephone numbers: 212-555-0123 has ten digits,
// within 6 to 17. The two anchored patterns then refuse those shapes.
std::expected<bool, text::RegexError> has_bank_account_shape(std::string_view span) {
  const std::string_view trimmed = text::trim_white_space(span);
  const AsciiDigits ds = ascii_digits(trimmed, 17);
  if (ds.size < 6 || ds.size > 17) return false;
  const text::Subject subject(trimmed);
  for (const Regex* re : {&DATE_LIKE_RE.get(), &NANP_PHONE_LIKE_RE.get()}) {
    auto like = re->is_match(subject);
    if (!like) return std::unexpected(std::move(like.error()));
    if (*like) return false;
  }
  return true;
}

// False means the match is refused; an error means a guard's own search failed and nothing is
// known about the match. start and end give the span to be judged, which for a row with several
// spans is the whole match.
std::expected<bool, text::RegexError> passes_guards(const NaRow& row, const text::Match& m, std::string_view text,
                                                    std::size_t start, std::size_t end) {
  if (row.institution_group != 0 && !has_valid_institution(m.str(text, row.institution_group))) return false;
  if ((row.guards & kBoundaries) && !has_non_alnum_boundaries(text, start, end)) return false;
  if ((row.guards & kMask) && is_preceded_by_mask_char(text, start)) return false;
  if (row.guards & kPhoneIban) {
    auto preceded = is_preceded_by_phone_or_iban(text, start);
    if (!preceded) return std::unexpected(std::move(preceded.error()));
    if (*preceded) return false;
  }
  if (row.guards & kBankAccountShape) {
    auto shaped = has_bank_account_shape(text.substr(start, end - start));
    // Hands on either the error or the plain false; only a true result goes on to the context
    // test.
    if (!shaped || !*shaped) return shaped;
  }
  if (!row.context.empty() && !has_line_context_before(text, start, row.context, row.window)) return false;
  return row.check == nullptr || row.check(text.substr(start, end - start));
}

}  // namespace

// Decodes the character before start as a whole, because the dot and bullet marks take more than
// one byte in UTF-8. At the start of the text there is nothing to read.
bool is_preceded_by_mask_char(std::string_view text, std::size_t start) noexcept {
  if (start == 0) return false;
  switch (text::decode_utf8_before(text, start).cp) {
    case U'*': case U'X': case U'x': case U'\u00B7': case U'\u2022': case U'\u25CF': return true;
    default: return false;
  }
}

// Looks for a context word in the text leading up to start. If only white space precedes the
// number on its line, the label is sought above it: in "ABA", an empty line, then "  123456780",
// the search window ends right after "ABA". If the line does hold other text, but farther back
// than the window, the answer is false and the lines above are not tried.
bool has_line_context_before(std::string_view text, std::size_t start, std::span<const std::string_view> words,
                             std::size_t window) {
  // Linear over a long line: only the last `window` characters are read,
  // plus the run of white space right before `start` when it is all the
  // line holds.
  std::size_t from = back_chars(text, 0, start, window, true);
  bool blank = true;
  for (std::size_t p = from; p < start && blank;) {
    const auto d = text::decode_utf8(text, p);
    blank = text::is_white_space(d.cp);
    p += d.size;
  }
  if (blank) {
    std::size_t line_start = from;
    // The line break is tested before the white space test, because it is white space itself and
    // the walk would otherwise run on into the line above.
    while (line_start > 0 && text[line_start - 1] != '\n') {
      const auto d = text::decode_utf8_before(text, line_start);
      if (!text::is_white_space(d.cp)) break;
      line_start -= d.size;
    }
    const bool whole_line_blank = line_start == 0 || text[line_start - 1] == '\n';
    if (!whole_line_blank) return false;  // the window holds white space only
    std::size_t reached = start;
    while (reached > 0 && is_line_blank(text[reached - 1])) --reached;
    // Nothing but white space from the start of the text, so there is no label to find. This also
    // covers start being 0.
    if (reached == 0) return false;
    from = back_chars(text, 0, reached, window, true);
    return has_context_word(text.substr(from, reached - from), words);
  }
  return has_context_word(text.substr(from, start - from), words);
}

// Expects exactly nine digits with no separators, as its pattern delivers them. In 123456780 the
// prefix 12 is in range and the weighted sum is 3*12 + 7*15 + 9 = 150, a multiple of ten; ending
// it in 9 gives 159 and fails.
bool is_valid_us_aba_routing(std::string_view span) noexcept {
  if (span.size() != 9) return false;
  std::array<int, 9> d{};
  bool all_zero = true;
  for (std::size_t i = 0; i < 9; ++i) {
    if (!is_ascii_digit(span[i])) return false;
    d[i] = digit(span[i]);
    all_zero = all_zero && d[i] == 0;
  }
  // Nine zeros would pass both tests below: prefix 0 is in range and the sum is 0.
  if (all_zero) return false;
  const int prefix = d[0] * 10 + d[1];
  if (!(in_range(prefix, 0, 12) || in_range(prefix, 21, 32) || in_range(prefix, 61, 72) || prefix == 80)) return false;
  const int sum = 3 * (d[0] + d[3] + d[6]) + 7 * (d[1] + d[4] + d[7]) + (d[2] + d[5] + d[8]);
  return sum % 10 == 0;
}

// Ignores separators. The fourth and fifth digits must fall in one of the listed ranges:
// 912-70-1234 passes with 70, while 912-93-1234 falls into the gap at 93.
bool is_valid_us_itin(std::string_view span) noexcept {
  const AsciiDigits ds = ascii_digits(span, 9);
  if (ds.size != 9 || ds.d[0] != 9) return false;
  const int group = ds.d[3] * 10 + ds.d[4];
  if (!(in_range(group, 50, 65) || in_range(group, 70, 88) || in_range(group, 90, 92) || in_range(group, 94, 99))) {
    return false;
  }
  // Digits are not negative, so the sum is zero only for the ending 0000, which is refused.
  return ds.d[5] + ds.d[6] + ds.d[7] + ds.d[8] != 0;
}

// Tests the layout position by position after dropping hyphens and raising case; there is no
// checksum. 1AC4-DE5-FG67 passes. The letters left out in mbi_letter are the ones the two patterns
// leave out, so the three must be changed together.
bool is_valid_us_mbi(std::string_view span) noexcept {
  const std::string s = ascii_alnum_upper(span, 11);
  if (s.size() != 11) return false;
  auto mbi_letter = [](char c) {
    return c >= 'A' && c <= 'Z' && c != 'B' && c != 'I' && c != 'L' && c != 'O' && c != 'S' && c != 'Z';
  };
  if (!in_range(s[0], '1', '9')) return false;
  for (std::size_t i : {1u, 4u, 7u, 8u}) {
    if (!mbi_letter(s[i])) return false;
  }
  for (std::size_t i : {2u, 5u}) {
    if (!is_ascii_digit(s[i]) && !mbi_letter(s[i])) return false;
  }
  for (std::size_t i : {3u, 6u, 9u, 10u}) {
    if (!is_ascii_digit(s[i])) return false;
  }
  return true;
}

// Four letters, then year, month and day in two digits each, then two digits that are only tested
// for being digits. ABCD 8556 1234 reads as year 85, month 56 - 50 = 6, day 12.
bool is_valid_ca_ramq(std::string_view span) noexcept {
  const std::string s = ascii_alnum_upper(span, 12);
  if (s.size() != 12) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (s[i] < 'A' || s[i] > 'Z') return false;
  }
  for (std::size_t i = 4; i < 12; ++i) {
    if (!is_ascii_digit(s[i])) return false;
  }
  const int yy = digit(s[4]) * 10 + digit(s[5]);
  int month = digit(s[6]) * 10 + digit(s[7]);
  const int day = digit(s[8]) * 10 + digit(s[9]);
  if (in_range(month, 51, 62)) {
    month -= 50;  // women's numbers
  } else if (!in_range(month, 1, 12)) {
    return false;
  }
  // The number does not tell the century, so either one will do. It matters for 29 February of
  // year 00, which exists in 2000 but not in 1900.
  return is_valid_date(1900 + yy, month, day) || is_valid_date(2000 + yy, month, day);
}

// A mod 11 check over the eight digits after the leading 9. For 9100000009 the sum is 2, the
// remainder 2, and the last digit must be 11 - 2 = 9. For 9123456780 the sum is 231, the remainder
// 0, and the last digit 0.
bool is_valid_ca_bc_phn(std::string_view span) noexcept {
  const AsciiDigits ds = ascii_digits(span, 10);
  if (ds.size != 10 || ds.d[0] != 9) return false;
  constexpr std::array<int, 8> kWeights = {2, 4, 8, 5, 10, 9, 7, 3};
  int sum = 0;
  for (std::size_t i = 0; i < 8; ++i) sum += kWeights[i] * ds.d[i + 1];
  const int r = sum % 11;
  // Would call for a check digit of 10, which does not fit in one place, so no such number is
  // valid.
  if (r == 1) return false;
  return ds.d[9] == (r == 0 ? 0 : 11 - r);
}

// Hyphens are allowed but not counted. The digit requirement refuses words the patterns pick up,
// such as "control" in "passport control".
bool is_valid_na_gov_id_token(std::string_view span) noexcept {
  std::size_t alnum = 0;
  bool has_digit = false;
  for (char c : span) {
    if (!is_ascii_alnum(c)) continue;
    ++alnum;
    has_digit = has_digit || is_ascii_digit(c);
  }
  return alnum >= 6 && alnum <= 15 && has_digit;
}

Candidates detect_na_ids(std::string_view text, const packs::MergedPackConfig& config) {
  const text::Subject subject(text);
  std::vector<RawCandidate> out;
  for (const NaRow& row : kRows) {
    // Tested per row, so a disabled detector costs no scan.
    if (!config.has_validator(row.key)) continue;
    auto matches = scan_all(**row.re, subject, row.key);
    if (!matches) return std::unexpected(std::move(matches.error()));
    for (const text::Match& m : *matches) {
      // One span: its own guards. Labelled EFT lines: the match's guards
      // decide for all three numbers together.
      const auto first = m.group(row.spans[0]);
      if (!first) continue;
      // With one span the guards see just the number, not the label matched in front of it, so the
      // mask and boundary tests look at the number's own neighbours.
      const std::size_t start = row.span_count == 1 ? first->start : m.start();
      const std::size_t end = row.span_count == 1 ? first->end : m.end();
      auto passed = passes_guards(row, m, text, start, end);
      if (!passed) return std::unexpected(Pass1Error{std::string(row.key), std::move(passed.error())});
      if (!*passed) continue;
      // A labelled EFT match gives three candidates with the same replacement, one for each
      // number, and the labels between them are left out of the spans.
      for (std::size_t i = 0; i < row.span_count; ++i) {
        const auto span = m.group(row.spans[i]);
        if (!span) continue;
        RawCandidate c = rule_candidate(row.kind, RiskTier::Direct, span->start, span->end);
        c.replacement = std::string(row.replacement);
        out.push_back(std::move(c));
      }
    }
  }
  return out;
}

}  // namespace quorvel::core::pass1
