/*
 * Finds national identification numbers in a text by running a table of regexes and confirming
 * each hit with arithmetic. A table row ties one or two patterns to a country check and a
 * replacement, and detect_eu_national_ids walks the rows the configuration enables. A hit passes
 * from the edge test to the phone/IBAN guard, then to the context-word search and last to the
 * check, and is dropped at the first test it fails. The checks keep no state and read the matched
 * text alone, so the guards that look at surrounding text must run in the detector. A failed regex
 * search ends the whole detection with an error.
 */
#include "pass1/eu_ids.hpp"

#include "pass1/ascii.hpp"
#include "pass1/regex_scan.hpp"

#include <quorvel/core/calendar.hpp>
#include <quorvel/text/unicode.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace quorvel::core::pass1 {
namespace {

using text::Regex;

// How far the guards look back, in characters.
constexpr std::size_t kPhoneIbanTail = 41;
constexpr std::size_t kContextWindow = 48;

// The month group admits 01-12, 20 and 30-42, the same set that is_valid_fr_nir tests again, so a
// change to one needs the same change in the other.
constinit const text::LazyRegex FR_NIR_RE{
    R"((?i)\b[1278][ -]?\d{2}[ -]?(?:0[1-9]|1[0-2]|20|3\d|4[0-2])[ -]?(?:\d{2}|2[AB])[ -]?\d{3}[ -]?\d{3}[ -]?\d{2}\b)"};
constinit const text::LazyRegex NL_BSN_RE{R"(\b(?:\d{4}\.\d{2}\.\d{3}|\d{3}[ .]\d{3}[ .]\d{3}|\d{9})\b)"};
constinit const text::LazyRegex DE_STEUER_ID_RE{R"(\b(?:[1-9]\d \d{3} \d{3} \d{3}|[1-9]\d{10})\b)"};
constinit const text::LazyRegex ES_DNI_NIE_RE{R"((?i)\b(?:[XYZ][- ]?\d{7}|\d{8})[- ]?[A-Z]\b)"};
// The digit places also admit the letters LMNPQRSTUV. is_valid_it_cf scores such a letter by its
// letter value and does not turn it back into a digit.
constinit const text::LazyRegex IT_CF_RE{
    R"((?i)\b[A-Z]{6}[0-9LMNPQRSTUV]{2}[ABCDEHLMPRST][0-9LMNPQRSTUV]{2}[A-Z][0-9LMNPQRSTUV]{3}[A-Z]\b)"};
constinit const text::LazyRegex PL_PESEL_RE{R"(\b\d{11}\b)"};
constinit const text::LazyRegex PT_NIF_RE{R"(\b(?:\d{3} \d{3} \d{3}|\d{9})\b)"};
constinit const text::LazyRegex CZ_RC_SLASH_RE{R"(\b\d{6}/\d{3,4}\b)"};
constinit const text::LazyRegex CZ_RC_BARE_RE{R"(\b\d{10}\b)"};
constinit const text::LazyRegex SE_PNR_SEP_RE{R"(\b(?:\d{8}|\d{6})[-+]\d{4}\b)"};
constinit const text::LazyRegex SE_PNR_BARE_RE{R"(\b(?:\d{12}|\d{10})\b)"};
constinit const text::LazyRegex RO_CNP_RE{R"(\b[1-8]\d{12}\b)"};
// Anchored at the end with $, so the prefix must run right up to the number. In "+32 " the plus,
// up to four digits and the trailing separators are consumed, which leaves nothing between prefix
// and match.
constinit const text::LazyRegex PHONE_PREFIX_RE{
    R"((?i)(?:(?:\+|00)\s*\d{0,4}[ .\-/]*$|(?:tel\.?|t[ée]l\.?|phone|gsm|mobile|fax|telefon|telefoon)\s*[:#]?\s*(?:\+|00)?\d{0,4}[ .\-/]*$))"};
// Matches the opening of an IBAN such as "DE89 3704 0044 " directly before the number. From the
// two letters on, it spans at most 4 + 6 * 5 + 1 = 35 characters. A tail cut at 41 characters is
// longer than that, so ^ cannot take the cut itself for the start of an IBAN.
constinit const text::LazyRegex IBAN_PREFIX_RE{R"((?i)(?:^|[^A-Z0-9])[A-Z]{2}\d{2}(?:[ -]?[A-Z0-9]{1,4}){0,6}[ -]?$)"};

// Context words are stored in folded form, because has_context_word folds the text but not the
// words.
constexpr std::array<std::string_view, 6> kDutchWords = {"bsn",     "burgerservicenummer", "sofi", "sofinummer",
                                                         "persoonsnummer", "identificatienummer"};
constexpr std::array<std::string_view, 6> kPortugueseWords = {"nif",          "nipc", "contribuinte", "numero fiscal",
                                                              "identificacao fiscal", "tax id"};
constexpr std::array<std::string_view, 4> kCzechWords = {"rodne cislo", "r.c.", "r.c", "rc"};
constexpr std::array<std::string_view, 3> kSwedishWords = {"personnummer", "samordningsnummer", "pnr"};

// The context span does not own its words; it points at the constexpr arrays above, which live as
// long as the program.
struct EuPattern {
  const text::LazyRegex* re = nullptr;
  bool phone_iban_guard = true;
  std::span<const std::string_view> context;  // empty: no context word needed
};

struct EuRow {
  // Serves both as the validator key looked up in the configuration and as the label on regex
  // errors.
  std::string_view key;
  std::array<EuPattern, 2> patterns;  // the second may be unused (re == nullptr)
  bool (*check)(std::string_view) noexcept;
  std::string_view replacement;
};

// In the two-pattern rows one pattern demands a separator and the other bare digits, so they
// cannot both report the same span.
const std::array kRows = {
    EuRow{"fr_nir", {EuPattern{&FR_NIR_RE, true, {}}}, is_valid_fr_nir, "[NIR]"},
    EuRow{"nl_bsn", {EuPattern{&NL_BSN_RE, true, kDutchWords}}, is_valid_nl_bsn, "[BSN]"},
    EuRow{"de_steuer_id", {EuPattern{&DE_STEUER_ID_RE, true, {}}}, is_valid_de_steuer_id, "[STEUER_ID]"},
    EuRow{"es_dni_nie", {EuPattern{&ES_DNI_NIE_RE, true, {}}}, is_valid_es_dni_nie, "[DNI_NIE]"},
    EuRow{"it_cf", {EuPattern{&IT_CF_RE, true, {}}}, is_valid_it_cf, "[CODICE_FISCALE]"},
    EuRow{"pl_pesel", {EuPattern{&PL_PESEL_RE, true, {}}}, is_valid_pl_pesel, "[PESEL]"},
    EuRow{"pt_nif", {EuPattern{&PT_NIF_RE, true, kPortugueseWords}}, is_valid_pt_nif, "[NIF]"},
    // A slash-form birth number is distinctive enough on its own.
    EuRow{"cz_rc", {EuPattern{&CZ_RC_SLASH_RE, false, {}}, EuPattern{&CZ_RC_BARE_RE, true, kCzechWords}},
          is_valid_cz_rc, "[RODNE_CISLO]"},
    EuRow{"se_pnr", {EuPattern{&SE_PNR_SEP_RE, true, {}}, EuPattern{&SE_PNR_BARE_RE, true, kSwedishWords}},
          is_valid_se_pnr, "[PERSONNUMMER]"},
    EuRow{"ro_cnp", {EuPattern{&RO_CNP_RE, true, {}}}, is_valid_ro_cnp, "[CNP]"},
};

// No check here needs more than 13 digits.
constexpr std::size_t kMaxDigits = 13;

// The ASCII letters and digits, upper-cased; empty when there are more than 16.
std::string ascii_alnum_upper(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (!is_ascii_alnum(c)) continue;
    // The empty result fails the exact length tests in the callers (15 and 9), so an overlong
    // input is rejected and not cut to fit.
    if (out.size() == 16) return {};
    out += ascii_upper(c);
  }
  return out;
}

// Works from the right: the check digit at i == 0 counts as it is and every second digit is
// doubled. Subtracting 9 from a two-digit product gives its digit sum, as in 7 -> 14 -> 5. For the
// digits 1 8 the sum is 8 + 2 = 10, which passes.
bool is_luhn_valid(const int* d, std::size_t n) noexcept {
  int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int v = d[n - 1 - i];
    if (i % 2 == 1) {
      v *= 2;
      if (v > 9) v -= 9;
    }
    sum += v;
  }
  return sum % 10 == 0;
}

}  // namespace

// Steps back one byte, then over continuation bytes, so the result is a character start in valid
// UTF-8. In "aé" (3 bytes) with pos 3 and count 1, byte 2 is a continuation byte and the result is
// 1. The line feed is tested before the step, so it stays outside the range.
std::size_t back_chars(std::string_view text, std::size_t floor, std::size_t pos, std::size_t count,
                       bool stop_at_lf) noexcept {
  std::size_t p = pos;
  std::size_t chars = 0;
  while (p > floor && chars < count) {
    if (stop_at_lf && text[p - 1] == '\n') break;
    --p;
    // A character starts at any byte that is not a continuation byte.
    while (p > floor && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) --p;
    ++chars;
  }
  return p;
}

bool has_non_alnum_boundaries(std::string_view text, std::size_t start, std::size_t end) noexcept {
  // A character that is not ASCII never has an ASCII byte at either edge.
  if (start > 0 && is_ascii_alnum(text[start - 1])) return false;
  if (end < text.size() && is_ascii_alnum(text[end])) return false;
  return true;
}

// The tail ends at the line start, so a phone number on the line above does not suppress this one.
// A number that opens its line has an empty tail and is never suppressed. A failed search is
// returned as an error and not as "no prefix".
std::expected<bool, text::RegexError> is_preceded_by_phone_or_iban(std::string_view text, std::size_t start) {
  const std::size_t from = back_chars(text, 0, start, kPhoneIbanTail, true);
  const std::string_view tail = text.substr(from, start - from);
  if (tail.empty()) return false;
  if (tail.back() == '+') return true;
  const text::Subject subject(tail);
  auto phone = PHONE_PREFIX_RE->is_match(subject);
  if (!phone) return std::unexpected(std::move(phone.error()));
  if (*phone) return true;
  return IBAN_PREFIX_RE->is_match(subject);
}

bool has_context_word(std::string_view window, std::span<const std::string_view> words) {
  const std::string folded = text::fold_ascii(window);
  const std::string_view f = folded;
  for (std::string_view word : words) {
    // The search goes on after an embedded hit: in "xbsn bsn" the hit at 1 is refused because of
    // the x, and the one at 5 is accepted.
    for (std::size_t at = f.find(word); at != std::string_view::npos; at = f.find(word, at + 1)) {
      const std::size_t after = at + word.size();
      const bool free_before = at == 0 || !is_ascii_alnum(f[at - 1]);
      const bool free_after = after >= f.size() || !is_ascii_alnum(f[after]);
      if (free_before && free_after) return true;
    }
  }
  return false;
}

// Single line feeds do not end the window, so a label on the line above still counts. The last
// blank line is the one that cuts: "BSN:\n\n" before the number leaves an empty window and no
// context.
bool has_context_before(std::string_view text, std::size_t start, std::span<const std::string_view> words) {
  std::string_view window = text.substr(0, start);
  window = window.substr(back_chars(text, 0, start, kContextWindow, false));
  if (const std::size_t blank = window.rfind("\n\n"); blank != std::string_view::npos) {
    window = window.substr(blank + 2);
  }
  return has_context_word(window, words);
}

bool is_valid_fr_nir(std::string_view match) noexcept {
  const std::string s = ascii_alnum_upper(match);
  if (s.size() != 15) return false;
  if (s[0] != '1' && s[0] != '2' && s[0] != '7' && s[0] != '8') return false;
  // Places 5 and 6 are left out because the department may be 2A or 2B; they are tested below.
  for (std::size_t i : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14}) {
    if (!is_ascii_digit(s[i])) return false;
  }
  const int month = digit(s[3]) * 10 + digit(s[4]);
  if (!((month >= 1 && month <= 12) || month == 20 || (month >= 30 && month <= 42))) return false;
  std::string department = s.substr(5, 2);
  if (department == "2A") {
    department = "19";
  } else if (department == "2B") {
    department = "18";
  } else {
    if (!all_ascii_digits(department)) return false;
    if (department == "00" || department == "96") return false;
  }
  // Thirteen digits without the two key digits, which fits easily in 64 bits. The key is 97 minus
  // the remainder: a remainder of 50 needs key 47, and a remainder of 0 needs key 97.
  const std::string n_text = s.substr(0, 5) + department + s.substr(7, 6);
  std::uint64_t n = 0;
  for (char c : n_text) n = n * 10 + static_cast<std::uint64_t>(digit(c));
  const int key = digit(s[13]) * 10 + digit(s[14]);
  return key >= 1 && key <= 97 && static_cast<std::uint64_t>(key) == 97 - n % 97;
}

// Weights 9 down to 2 apply to the first eight digits and the last digit is subtracted; the result
// must divide by 11. For 123456782 the sum is 156, and 156 - 2 = 154 = 14 * 11.
bool is_valid_nl_bsn(std::string_view match) noexcept {
  const AsciiDigits ds = ascii_digits(match, kMaxDigits);
  if (ds.size != 9) return false;
  int sum = 0;
  bool all_zero = true;
  for (std::size_t i = 0; i < 8; ++i) {
    sum += static_cast<int>(9 - i) * ds.d[i];
    all_zero = all_zero && ds.d[i] == 0;
  }
  // Nine zeros give a sum of 0 and would pass the division test, so they are refused here.
  if (all_zero && ds.d[8] == 0) return false;
  sum -= ds.d[8];
  return ((sum % 11) + 11) % 11 == 0;
}

bool is_valid_de_steuer_id(std::string_view match) noexcept {
  const AsciiDigits ds = ascii_digits(match, kMaxDigits);
  if (ds.size != 11 || ds.d[0] == 0) return false;
  std::array<int, 10> counts{};
  for (std::size_t i = 0; i < 10; ++i) ++counts[static_cast<std::size_t>(ds.d[i])];
  int once = 0;
  int twice = 0;
  int thrice = 0;
  for (int c : counts) {
    if (c == 1) ++once;
    if (c == 2) ++twice;
    if (c == 3) ++thrice;
    if (c > 3) return false;
  }
  // Among the first ten digits, either one digit occurs twice and eight once, or one occurs three
  // times and seven once.
  const bool one_double = twice == 1 && once == 8 && thrice == 0;
  const bool one_triple = thrice == 1 && once == 7 && twice == 0;
  if (!one_double && !one_triple) return false;
  // A tripled digit is accepted only when its three places are not all adjacent.
  for (std::size_t i = 2; i < 10; ++i) {
    if (ds.d[i] == ds.d[i - 1] && ds.d[i] == ds.d[i - 2]) return false;
  }
  // Each digit is folded into p, which stays between 1 and 10 because s is never 0 and 2 * s is
  // never a multiple of 11. For 11234567890, p runs 10, 2, 6, 5, 5, 7, 4, 9, 1, 7, 1; then 11 - 1
  // = 10 becomes check digit 0.
  int p = 10;
  for (std::size_t i = 0; i < 10; ++i) {
    int s = (ds.d[i] + p) % 10;
    if (s == 0) s = 10;
    p = (2 * s) % 11;
  }
  int check = 11 - p;
  if (check == 10) check = 0;
  return ds.d[10] == check;
}

bool is_valid_es_dni_nie(std::string_view match) noexcept {
  const std::string s = ascii_alnum_upper(match);
  if (s.size() != 9) return false;
  int n = 0;
  // A leading X, Y or Z stands for 0, 1 or 2 as the first digit, so Y1234567 is computed as
  // 11234567.
  switch (s[0]) {
    case 'X': n = 0; break;
    case 'Y': n = 1; break;
    case 'Z': n = 2; break;
    default:
      if (!is_ascii_digit(s[0])) return false;
      n = digit(s[0]);
  }
  for (std::size_t i = 1; i < 8; ++i) {
    if (!is_ascii_digit(s[i])) return false;
    n = n * 10 + digit(s[i]);
  }
  constexpr std::string_view kLetters = "TRWAGMYFPDXBNJZSQVHLCKE";
  // The remainder by 23 picks the letter: 12345678 leaves 14, and kLetters[14] is Z.
  return s[8] == kLetters[static_cast<std::size_t>(n % 23)];
}

// The length is tested on the raw match, since the pattern allows no separators. Characters at odd
// places are scored through the tables and those at even places by plain value; the total modulo
// 26 gives the last letter, so a sum of 27 needs B.
bool is_valid_it_cf(std::string_view match) noexcept {
  if (match.size() != 16) return false;
  constexpr std::array<int, 10> kOddDigits = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21};
  constexpr std::array<int, 26> kOddLetters = {1, 0,  5,  7,  9,  13, 15, 17, 19, 21, 2,  4,  18,
                                               20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
  int sum = 0;
  for (std::size_t i = 0; i < 15; ++i) {
    const char c = ascii_upper(match[i]);
    const bool odd_position = i % 2 == 0;  // positions count from 1
    if (is_ascii_digit(c)) {
      sum += odd_position ? kOddDigits[static_cast<std::size_t>(digit(c))] : digit(c);
    } else if (c >= 'A' && c <= 'Z') {
      sum += odd_position ? kOddLetters[static_cast<std::size_t>(c - 'A')] : c - 'A';
    } else {
      return false;
    }
  }
  return ascii_upper(match[15]) == static_cast<char>('A' + sum % 26);
}

bool is_valid_pl_pesel(std::string_view match) noexcept {
  if (match.size() != 11 || !all_ascii_digits(match)) return false;
  const AsciiDigits ds = ascii_digits(match, kMaxDigits);
  const int year = number_at(ds, 0, 2);
  int month = number_at(ds, 2, 2);
  const int day = number_at(ds, 4, 2);
  int century = 0;
  // The month carries the century as an offset, which must come off before the date is tested: 21
  // means January of a 2000s year.
  if (month >= 1 && month <= 12) {
    century = 1900;
  } else if (month >= 21 && month <= 32) {
    century = 2000;
    month -= 20;
  } else if (month >= 41 && month <= 52) {
    century = 2100;
    month -= 40;
  } else if (month >= 61 && month <= 72) {
    century = 2200;
    month -= 60;
  } else if (month >= 81 && month <= 92) {
    century = 1800;
    month -= 80;
  } else {
    return false;
  }
  if (!is_valid_date(century + year, month, day)) return false;
  constexpr std::array<int, 10> kWeights = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
  int sum = 0;
  for (std::size_t i = 0; i < 10; ++i) sum += kWeights[i] * ds.d[i];
  // For 02210100008 the weighted sum is 32, so the check digit is 10 - 2 = 8. The outer modulo
  // turns 10 into 0 when the sum ends in 0.
  return ds.d[10] == (10 - sum % 10) % 10;
}

bool is_valid_pt_nif(std::string_view match) noexcept {
  const AsciiDigits ds = ascii_digits(match, kMaxDigits);
  if (ds.size != 9) return false;
  const int first = ds.d[0];
  const int first_two = number_at(ds, 0, 2);
  constexpr std::array<int, 13> kPrefixes = {45, 70, 71, 72, 74, 75, 77, 78, 79, 90, 91, 98, 99};
  // Some first digits are accepted outright; the remaining prefixes are accepted only as the
  // two-digit pairs in kPrefixes.
  bool prefix_ok = first == 1 || first == 2 || first == 3 || first == 5 || first == 6 || first == 8;
  for (int p : kPrefixes) prefix_ok = prefix_ok || first_two == p;
  if (!prefix_ok) return false;
  int sum = 0;
  for (std::size_t i = 0; i < 8; ++i) sum += static_cast<int>(9 - i) * ds.d[i];
  const int r = sum % 11;
  // For 123456789 the sum is 156, the remainder 2 and the check digit 11 - 2 = 9. Remainders 0 and
  // 1 would give 11 and 10, which are not digits, so both map to 0.
  return ds.d[8] == (r <= 1 ? 0 : 11 - r);
}

bool is_valid_cz_rc(std::string_view match) noexcept {
  const AsciiDigits ds = ascii_digits(match, kMaxDigits);
  if (ds.size != 9 && ds.size != 10) return false;
  const int year = number_at(ds, 0, 2);
  int month = number_at(ds, 2, 2);
  const int day = number_at(ds, 4, 2);
  // The month may carry an offset of 20, 50 or 70: 62 becomes 12. Values between the ranges, such
  // as 13 or 40, are refused.
  if (month >= 21 && month <= 32) {
    month -= 20;
  } else if (month >= 51 && month <= 62) {
    month -= 50;
  } else if (month >= 71 && month <= 82) {
    month -= 70;
  } else if (month < 1 || month > 12) {
    return false;
  }
  // The nine-digit form has no check digit, so the year limit, a non-zero suffix and a real date
  // are its only tests.
  if (ds.size == 9) {
    return year <= 53 && number_at(ds, 6, 3) != 0 && is_valid_date(1900 + year, month, day);
  }
  const int full_year = year <= 53 ? 2000 + year : 1900 + year;
  if (!is_valid_date(full_year, month, day)) return false;
  std::int64_t first_nine = 0;
  for (std::size_t i = 0; i < 9; ++i) first_nine = first_nine * 10 + ds.d[i];
  const std::int64_t whole = first_nine * 10 + ds.d[9];
  // When the first nine digits leave 10, a final 0 makes the whole number leave 100 % 11 = 1, so
  // this accepted case needs its own test.
  return whole % 11 == 0 || (first_nine % 11 == 10 && ds.d[9] == 0);
}

bool is_valid_se_pnr(std::string_view match) noexcept {
  const AsciiDigits ds = ascii_digits(match, kMaxDigits);
  if (ds.size != 10 && ds.size != 12) return false;
  const std::size_t date_at = ds.size == 12 ? 2 : 0;  // YYYYMMDD or YYMMDD
  const int month = number_at(ds, date_at + 2, 2);
  int day = number_at(ds, date_at + 4, 2);
  if (month < 1 || month > 12) return false;
  if (day >= 61 && day <= 91) day -= 60;  // co-ordination number
  if (day < 1 || day > 31) return false;
  if (ds.size == 12) {
    const int year = number_at(ds, 0, 4);
    if (year < 1800 || year > 2099 || !is_valid_date(year, month, day)) return false;
  } else {
    const int yy = number_at(ds, 0, 2);
    // Ten digits do not tell the century, and '-' and '+' are treated alike, so a date valid in
    // either century is enough. This matters for 29 February with year 00, which exists in 2000
    // but not in 1900.
    if (!is_valid_date(1900 + yy, month, day) && !is_valid_date(2000 + yy, month, day)) return false;
  }
  // Luhn covers the last ten digits; in the twelve-digit form the two century digits are skipped.
  return is_luhn_valid(ds.d.data() + (ds.size - 10), 10);
}

bool is_valid_ro_cnp(std::string_view match) noexcept {
  if (match.size() != 13 || !all_ascii_digits(match)) return false;
  const AsciiDigits ds = ascii_digits(match, kMaxDigits);
  const int sex = ds.d[0];
  if (sex < 1 || sex > 8) return false;
  const int yy = number_at(ds, 1, 2);
  const int month = number_at(ds, 3, 2);
  const int day = number_at(ds, 5, 2);
  bool date_ok = false;
  // The first digit selects the century in which the date must exist.
  switch (sex) {
    case 1: case 2: date_ok = is_valid_date(1900 + yy, month, day); break;
    case 3: case 4: date_ok = is_valid_date(1800 + yy, month, day); break;
    case 5: case 6: date_ok = is_valid_date(2000 + yy, month, day); break;
    default:  // residents: 1900 when that date exists, else 2000
      date_ok = is_valid_date(1900 + yy, month, day) || is_valid_date(2000 + yy, month, day);
  }
  if (!date_ok) return false;
  const int county = number_at(ds, 7, 2);
  if (!((county >= 1 && county <= 52) || county == 70)) return false;
  if (number_at(ds, 9, 3) == 0) return false;
  constexpr std::array<int, 12> kWeights = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
  int sum = 0;
  for (std::size_t i = 0; i < 12; ++i) sum += kWeights[i] * ds.d[i];
  const int r = sum % 11;
  // For 1800101010015 the weighted sum is 82 and 82 % 11 = 5, the last digit. A remainder of 10 is
  // written as 1.
  return ds.d[12] == (r == 10 ? 1 : r);
}

Candidates detect_eu_national_ids(std::string_view text, const packs::MergedPackConfig& config) {
  const text::Subject subject(text);
  std::vector<RawCandidate> out;
  // Rows do not exclude one another: an eleven-digit number that passes both the German and the
  // Polish check yields two candidates with the same span.
  for (const EuRow& row : kRows) {
    if (!config.has_validator(row.key)) continue;
    for (const EuPattern& pattern : row.patterns) {
      if (pattern.re == nullptr) continue;
      auto matches = scan_all(**pattern.re, subject, row.key);
      if (!matches) return std::unexpected(std::move(matches.error()));
      for (const text::Match& m : *matches) {
        if (!has_non_alnum_boundaries(text, m.start(), m.end())) continue;
        if (pattern.phone_iban_guard) {
          auto preceded = is_preceded_by_phone_or_iban(text, m.start());
          // The guard returns a bare RegexError, so the row key is added here; scan_all is given
          // the key itself.
          if (!preceded) return std::unexpected(Pass1Error{std::string(row.key), std::move(preceded.error())});
          if (*preceded) continue;
        }
        // An empty list means that no word is required. It has to be tested first, because
        // has_context_word finds nothing in an empty list and would reject the match.
        if (!pattern.context.empty() && !has_context_before(text, m.start(), pattern.context)) continue;
        if (!row.check(m.str(text))) continue;
        RawCandidate c = rule_candidate(EntityKind::Niss, RiskTier::Direct, m.start(), m.end());
        c.replacement = std::string(row.replacement);
        out.push_back(std::move(c));
      }
    }
  }
  return out;
}

}  // namespace quorvel::core::pass1
