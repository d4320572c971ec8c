#include "pass1/niss.hpp"

#include "pass1/ascii.hpp"

#include "pass1/regex_scan.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

namespace quorvel::core::pass1 {
namespace {

constexpr std::string_view kDetector = "niss";

constexpr std::string_view NISS_FORMATTED_RE =
    R"((?i)\b([0-9OolI|SB]{2})[.\s-]([0-9OolI|SB]{2})[.\s-]([0-9OolI|SB]{2})[.\s-]+([0-9OolI|SB]{3})[.\s-]([0-9OolI|SB]{2})\b)";
// The blanks around the colon are held possessively (\s*+). The number may
// itself start with blanks, but a number that needs blanks before its first
// digit or look-alike to reach eleven characters holds ten digits or fewer
// and yields nothing, and no label starts inside such a run; so the
// candidates are those of plain \s*. A label followed by a long run of blanks
// and no number then costs one pass over the run instead of hitting the
// engine's match limit.
constexpr std::string_view NISS_LABELED_COMPACT_RE =
    R"((?i)\b(?:NISS|INSZ|RRN|Rijksregisternr\.?|Rijksregisternummer|Registre\s+national)\s*+:?\s*+([0-9OolI|SB.\s-]{11,17})\b)";
constexpr std::string_view NISS_BARE_11_RE = R"(\b(\d{11})\b)";

constinit const text::LazyRegex formatted_re{NISS_FORMATTED_RE};
constinit const text::LazyRegex labeled_re{NISS_LABELED_COMPACT_RE};
constinit const text::LazyRegex bare_re{NISS_BARE_11_RE};

std::optional<char> look_alike_digit(char c) {
  switch (c) {
    case 'B': return '8';
    case 'I': case 'l': case '|': return '1';
    case 'O': case 'o': return '0';
    case 'S': case 's': return '5';
    default: return std::nullopt;
  }
}

std::uint64_t number_of(std::string_view digits) {
  std::uint64_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  return n;
}

// Drops trailing characters that are neither letters nor digits (Unicode
// Alphabetic or Numeric): the labelled run may end in blanks, dots, hyphens.
std::string_view trim_trailing_non_alphanumeric(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    const text::Decoded d = text::decode_utf8_before(s, end);
    if (text::is_alphabetic(d.cp) || text::is_numeric(d.cp)) break;
    end -= d.size;
  }
  return s.substr(0, end);
}

}  // namespace

std::optional<std::string> extract_11_digits(std::string_view s) {
  std::string digits;
  for (char c : s) {
    if (c == ' ' || c == '-' || c == '.') continue;
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (auto d = look_alike_digit(c)) {
      digits += *d;
    } else {
      return std::nullopt;  // also the first byte of any non-ASCII character
    }
    if (digits.size() > 11) return std::nullopt;
  }
  if (digits.size() != 11) return std::nullopt;
  return digits;
}

bool has_valid_niss_structure(std::string_view d) {
  if (d.size() != 11 || !all_ascii_digits(d)) return false;
  const std::uint64_t month = number_of(d.substr(2, 2));
  if (month > 52 || (month != 0 && (month % 20 < 1 || month % 20 > 12))) return false;
  if (number_of(d.substr(4, 2)) >= 32) return false;
  return number_of(d.substr(6, 3)) != 0;
}

bool is_valid_niss_digits(std::string_view d) {
  if (!has_valid_niss_structure(d)) return false;
  const std::uint64_t n = number_of(d.substr(0, 9));
  const std::uint64_t check = number_of(d.substr(9, 2));
  return check == 97 - n % 97 || check == 97 - (2'000'000'000 + n) % 97;
}

Candidates detect_niss(std::string_view text) {
  const text::Subject subject(text);
  std::vector<RawCandidate> out;
  auto emit = [&](std::uint64_t start, std::uint64_t end) {
    out.push_back(rule_candidate(EntityKind::Niss, RiskTier::Direct, start, end));
  };

  auto formatted = scan_all(*formatted_re, subject, kDetector);
  if (!formatted) return std::unexpected(formatted.error());
  for (const text::Match& m : *formatted) {
    auto digits = extract_11_digits(m.str(text));
    if (digits && is_valid_niss_digits(*digits)) emit(m.start(), m.end());
  }

  auto labeled = scan_all(*labeled_re, subject, kDetector);
  if (!labeled) return std::unexpected(labeled.error());
  for (const text::Match& m : *labeled) {
    const auto group = m.group(1);
    if (!group) continue;
    const std::string_view number = trim_trailing_non_alphanumeric(m.str(text, 1));
    auto digits = extract_11_digits(number);
    if (digits && has_valid_niss_structure(*digits)) emit(group->start, group->start + number.size());
  }

  auto bare = scan_all(*bare_re, subject, kDetector);
  if (!bare) return std::unexpected(bare.error());
  for (const text::Match& m : *bare) {
    if (is_valid_niss_digits(m.str(text))) emit(m.start(), m.end());
  }
  return out;
}

}  // namespace quorvel::core::pass1
