// Bank and card numbers, US, Canadian and UK personal numbers, VAT and
// company registration numbers, case and parcel numbers, labelled birth
// dates; with their check digits.

#include "pass1/ascii.hpp"
#include "pass1/validators_steps.hpp"

#include <quorvel/text/utf8.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace quorvel::core::pass1 {

using text::Regex;

namespace {

bool is_group_separator(char c) noexcept { return c == ' ' || c == '-'; }

struct IbanLength {
  std::string_view country;
  std::size_t length;
};

constexpr std::array<IbanLength, 33> kIbanLengths = {{
    {"AL", 28}, {"AT", 20}, {"BE", 16}, {"BG", 22}, {"CH", 21}, {"CY", 28}, {"CZ", 24},
    {"DE", 22}, {"DK", 18}, {"EE", 20}, {"ES", 24}, {"FI", 18}, {"FR", 27}, {"GB", 22},
    {"GR", 27}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IT", 27}, {"LI", 21}, {"LT", 20},
    {"LU", 20}, {"LV", 21}, {"MC", 27}, {"MT", 31}, {"NL", 18}, {"NO", 15}, {"PL", 28},
    {"PT", 25}, {"RO", 24}, {"SE", 24}, {"SI", 19}, {"SK", 24},
}};

// Reads an unsigned decimal of ASCII digits; nullopt when it cannot be read.
std::optional<std::uint32_t> read_decimal(std::string_view s) noexcept {
  if (s.empty() || s.size() > 9) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    if (!is_ascii_digit(c)) return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v;
}

// End offsets (in bytes) of the character runs of `s` that are directly
// followed by a group separator, i.e. where a shorter reading of a grouped
// number could stop at a word boundary. Ascending.
std::vector<std::size_t> ends_before_separators(std::string_view s) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (is_group_separator(s[i]) && !is_group_separator(s[i - 1])) ends.push_back(i);
  }
  return ends;
}

}  // namespace

bool is_valid_iban(std::string_view text) noexcept {
  std::array<char, 34> iban{};
  std::size_t n = 0;
  for (char c : text) {
    if (!is_ascii_alnum(c)) continue;
    if (n == iban.size()) return false;  // longer than 34
    iban[n++] = ascii_upper(c);
  }
  if (n < 15) return false;
  const std::string_view code(iban.data(), 2);
  for (const IbanLength& row : kIbanLengths) {
    if (row.country == code && row.length != n) return false;
  }
  std::uint32_t remainder = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const char c = iban[(k + 4) % n];  // the first four characters moved to the end
    if (is_ascii_digit(c)) {
      remainder = (remainder * 10 + static_cast<std::uint32_t>(c - '0')) % 97;
    } else {
      remainder = (remainder * 100 + static_cast<std::uint32_t>(c - 'A' + 10)) % 97;
    }
  }
  return remainder == 1;
}

bool passes_luhn(std::string_view text) noexcept {
  std::uint32_t sum = 0;
  std::size_t digits = 0;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (!is_ascii_digit(*it)) continue;
    std::uint32_t d = static_cast<std::uint32_t>(*it - '0');
    if (digits % 2 == 1) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    ++digits;
  }
  return digits >= 2 && sum % 10 == 0;
}

bool is_valid_us_npi(std::string_view text) noexcept {
  if (text.size() != 10) return false;
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  if (text[0] != '1' && text[0] != '2') return false;
  std::array<char, 15> prefixed{'8', '0', '8', '4', '0'};
  for (std::size_t i = 0; i < 10; ++i) prefixed[5 + i] = text[i];
  return passes_luhn(std::string_view(prefixed.data(), prefixed.size()));
}

bool is_valid_uk_nhs(std::string_view text) noexcept {
  std::array<std::uint32_t, 10> d{};
  std::size_t n = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) continue;
    if (n == d.size()) return false;
    d[n++] = static_cast<std::uint32_t>(c - '0');
  }
  if (n != 10) return false;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 9; ++i) sum += d[i] * static_cast<std::uint32_t>(10 - i);
  const std::uint32_t r = sum % 11;
  if (r == 0) return d[9] == 0;
  if (r == 1) return false;
  return 11 - r == d[9];
}

// "area-group-serial": area 1 to 899 but not 666, group and serial not 0.
bool is_valid_us_ssn(std::string_view match) noexcept {
  const std::size_t h1 = match.find('-');
  const std::size_t h2 = h1 == std::string_view::npos ? h1 : match.find('-', h1 + 1);
  if (h2 == std::string_view::npos) return false;
  const std::uint32_t area = read_decimal(match.substr(0, h1)).value_or(0);
  const auto group = read_decimal(match.substr(h1 + 1, h2 - h1 - 1));
  const auto serial = read_decimal(match.substr(h2 + 1));
  return area >= 1 && area <= 899 && area != 666 && group && *group != 0 && serial && *serial != 0;
}

// An IBAN reading stops after a group of four that a separator follows and
// keeps the country code, check digits and at least two groups.
std::vector<std::size_t> iban_shorter_readings(std::string_view iban) {
  std::vector<std::size_t> readings;
  for (std::size_t end : ends_before_separators(iban)) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < end; i += text::decode_utf8(iban, i).size) {
      if (!is_group_separator(iban[i])) ++chars;
    }
    if (chars >= 4 + 2 * 4) readings.insert(readings.begin(), end);
  }
  return readings;
}

// A card reading stops before a separator and keeps 14 digits or more.
std::vector<std::size_t> card_shorter_readings(std::string_view card) {
  std::vector<std::size_t> readings;
  for (std::size_t end : ends_before_separators(card)) {
    std::size_t digits = 0;
    for (std::size_t i = 0; i < end; i += text::decode_utf8(card, i).size) {
      if (!is_group_separator(card[i])) ++digits;
    }
    if (digits >= 14) readings.insert(readings.begin(), end);
  }
  return readings;
}

// The labelled patterns below hold their white space possessively (\s*+):
// nothing that follows a run of white space in them can start with white
// space, so the matches are those of plain \s*, but a label followed by a
// long run of blanks (laid-out PDF text) costs one pass over the run instead
// of trying every way of sharing it between the optional parts.
constinit const text::LazyRegex IBAN_RE{R"((?i)\b([A-Z]{2}\d{2}(?:[ -]?[A-Z0-9]{4}){2,7}(?:[ -]?[A-Z0-9]{1,4})?)\b)"};

constinit const text::LazyRegex SWIFT_BIC_CTX_RE{
    R"((?i)\b(?:SWIFT|BIC)\s*+[:#]?\s*+([A-Z]{4}[A-Z]{2}[A-Z0-9]{2}(?:[A-Z0-9]{3})?)\b)"};

constinit const text::LazyRegex CREDIT_CARD_RE{R"(\b(?:\d[ -]?){13,18}\d\b)"};

constinit const text::LazyRegex US_SSN_RE{R"(\b(\d{3})-(\d{2})-(\d{4})\b)"};

constinit const text::LazyRegex US_EIN_CTX_RE{R"((?i)\b(?:EIN|FEIN|Tax\s*+ID)\s*+[:#]?\s*+(\d{2}-\d{7})\b)"};

constinit const text::LazyRegex CA_SIN_CTX_RE{R"((?i)\b(?:SIN|NAS)\s*+[:#]?\s*+(\d{3}[ -]?\d{3}[ -]?\d{3})\b)"};

constinit const text::LazyRegex UK_NINO_RE{
    R"(\b[A-CEGHJ-PR-TW-Z][A-CEGHJ-NPR-TW-Z]\s?\d{2}\s?\d{2}\s?\d{2}\s?[A-D]\b)"};

constinit const text::LazyRegex US_NPI_CTX_RE{R"((?i)\bNPI\s*+[:#]?\s*+(\d{10})\b)"};

constinit const text::LazyRegex UK_NHS_CTX_RE{
    R"((?i)\bNHS(?:\s*+(?:No\.?|Number|#))?\s*+[:#]?\s*+(\d{3}[ -]?\d{3}[ -]?\d{4})\b)"};

// Belgian VAT and enterprise numbers start with 0 or 1 (the 1 series is in
// use since the 0 series ran out).
constinit const text::LazyRegex EU_VAT_RE{
    R"(\b(?:BE[01]?\d{9}|FR[A-HJ-NP-Z0-9]{2}\d{9}|NL\d{9}B\d{2}|DE\d{9}|GB(?:\d{9}|\d{12}|GD\d{3}|HA\d{3})|LU\d{8}|IT\d{11}|ES[A-Z0-9]\d{7}[A-Z0-9])\b)"};

constinit const text::LazyRegex CORP_REG_RE{
    R"((?i)\b(?:(?:KBO|BCE|KvK|SIRET|SIREN|HRB|HRA)\s*+[:#]?\s*+[A-Z0-9][A-Z0-9.\- ]{6,16}[0-9]|(?:HRB|HRA)\s*+[:#]?\s*+\d{1,6}(?:\s?(?-i:[A-Z]))?|[01]\d{3}\.\d{3}\.\d{3})\b)"};

constinit const text::LazyRegex CASE_DOCKET_RE{
    R"((?i)\b(?:(?:Case|Docket|Az\.|Aktenzeichen|RG|Rolnummer|Dossier)\s*+(?:No\.?|Nr\.?)?\s*+[:#]?\s*+[A-Z0-9][A-Z0-9\-/]{3,20})\b)"};

constinit const text::LazyRegex PARCEL_ID_RE{
    R"((?i)\b(?:(?:Parcel|Parcelle|Perceel|Parzelle|APN|Cadastral)\s*+(?:ID|No\.?|Nr\.?)?\s*+[:#]?\s*+[A-Z0-9][A-Z0-9\-/]{3,20})\b)"};

constinit const text::LazyRegex GENERIC_DOB_RE{
    R"((?i)\b(?:DOB|Date of Birth|Birthdate|Geburtsdatum|Geboortedatum|Date de naissance)\s*+[:#]?\s*+(\d{1,4}[./-]\d{1,2}[./-]\d{2,4})(?:\b|T\d))"};

}  // namespace quorvel::core::pass1
