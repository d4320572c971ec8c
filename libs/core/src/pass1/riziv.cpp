#include "pass1/riziv.hpp"

#include "pass1/regex_scan.hpp"

#include <string>

namespace quorvel::core::pass1 {
namespace {

constexpr std::string_view kDetector = "riziv";

constexpr std::string_view RIZIV_DELIMITED_RE = R"(\b([1-9])[-/.](\d{5})[-/.](\d{2})[-/.](\d{3})\b)";
// The blanks around the colon are held possessively (\s*+): the number starts
// with a digit, so the matches are those of plain \s*, but a label followed
// by a long run of blanks (laid-out or OCR text) costs one pass over the run
// instead of trying every way of sharing it between the two runs, which hit
// the engine's match limit within a few thousand blanks.
constexpr std::string_view RIZIV_LABELED_RE =
    R"((?i)\b(?:RIZIV|INAMI|N°\s*INAMI|RIZIV-nr\.?)\s*+:?\s*+([1-9][-/. ]?\d{5}[-/. ]?\d{2}[-/. ]?\d{3})\b)";

constinit const text::LazyRegex delimited_re{RIZIV_DELIMITED_RE};
constinit const text::LazyRegex labeled_re{RIZIV_LABELED_RE};

}  // namespace

bool is_valid_riziv_digits(std::string_view d) {
  if (d.size() != 11) return false;
  std::uint64_t n = 0;
  for (char c : d) {
    if (c < '0' || c > '9') return false;
  }
  for (char c : d.substr(0, 6)) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  const auto check = static_cast<std::uint64_t>((d[6] - '0') * 10 + (d[7] - '0'));
  return check == 97 - n % 97;
}

Candidates detect_riziv(std::string_view text) {
  const text::Subject subject(text);
  std::vector<RawCandidate> out;

  auto delimited = scan_all(*delimited_re, subject, kDetector);
  if (!delimited) return std::unexpected(delimited.error());
  for (const text::Match& m : *delimited) {
    std::string digits;
    for (std::size_t g = 1; g <= 4; ++g) digits += m.str(text, g);
    if (is_valid_riziv_digits(digits)) out.push_back(rule_candidate(EntityKind::Riziv, RiskTier::Direct, m.start(), m.end()));
  }

  auto labeled = scan_all(*labeled_re, subject, kDetector);
  if (!labeled) return std::unexpected(labeled.error());
  for (const text::Match& m : *labeled) {
    const auto group = m.group(1);
    if (!group) continue;
    std::size_t ascii_digits = 0;
    for (char c : m.str(text, 1)) ascii_digits += (c >= '0' && c <= '9') ? 1 : 0;
    if (ascii_digits == 11) out.push_back(rule_candidate(EntityKind::Riziv, RiskTier::Direct, group->start, group->end));
  }
  return out;
}

}  // namespace quorvel::core::pass1
