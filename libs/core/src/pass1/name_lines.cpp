#include "pass1/name_lines.hpp"

#include "pass1/regex_scan.hpp"
#include <quorvel/text/split.hpp>

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace quorvel::core::pass1 {
namespace {

using text::Regex;
using text::Subject;

constinit const text::LazyRegex dob_line_anchor_re{
    R"re((?i)^[ \t]*(?:Né\(e\)[ \t]*le|Née[ \t]+le|Né[ \t]+le|Geboren[ \t]+op)\b)re"};

constinit const text::LazyRegex street_prefix_start_re{
    R"re((?i)^(?:AV\.?|AVENUE|RUE|BD|BLD|BOULEVARD|CHAUSS[ÉE]E|CH\.?|PLACE|ALL[ÉE]E|DR[ÈE]VE|CLOS|IMPASSE|SQUARE|CHEMIN|ROUTE|STRAAT|LAAN|STEENWEG|PLEIN)\b)re"};

// Lab-report headings that look like a capitalised name line (folded, upper case).
constexpr std::array<std::string_view, 21> kHeadings{
    "SEXE",         "UNITES",          "NORMAL",          "COMPLET",           "PARTIEL",
    "NORMAAL",      "ANALYSES",        "VOLLEDIG",        "RESULTATS",         "ANTERIEUR",
    "BIOCHIMIE",    "PROTEINES",       "IONOGRAMME",      "HEMATOLOGIE",       "INFLAMMATION",
    "BILAN LIPIDIQUE", "FONCTION RENALE", "MARQUEURS TUMORAUX", "FONCTION HEPATIQUE",
    "VALEURS DE REFERENCE", "INFORMATIONS GENERALES"};

// Lower-case words that may stand inside a name ("Jan van der Berg").
constexpr std::array<std::string_view, 13> kNameParticles{
    "de", "du", "la", "le", "el", "des", "van", "den", "der", "ten", "ter", "ait", "ben"};

// Sought anywhere in the lower-cased line: "tel" also inside "hôtel".
constexpr std::array<std::string_view, 12> kHeaderKeywords{
    "patient", "patiënt", "dossier", "niss", "insz", "pagina", "page", "chu ", "uz ", "az ", "tel", "tél"};

constexpr std::size_t kMinHeaderLineBytes = 12;
constexpr std::string_view kDetector = "headers";

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

bool is_name_word(std::string_view word) {
  const char32_t first = text::decode_utf8(word, 0).cp;
  if ((first >= U'A' && first <= U'Z') || (first >= 0xC0 && text::is_uppercase(first))) return true;
  return contains(kNameParticles, text::to_lower(word));
}

bool has_ascii_digit(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `above` is a name line, given that the line below it opens with a
// birth date.
std::expected<bool, Pass1Error> is_name_line(std::string_view above) {
  if (above.find(':') != std::string_view::npos || has_ascii_digit(above)) return false;
  auto street = scan_any(*street_prefix_start_re, Subject(above), kDetector);
  if (!street) return std::unexpected(street.error());
  if (*street) return false;
  if (contains(kHeadings, text::to_upper(text::fold_ascii(above)))) return false;
  const auto words = text::split_white_space(above);
  if (words.size() < 2 || words.size() > 5) return false;
  return std::all_of(words.begin(), words.end(), is_name_word);
}

RawCandidate pinned_candidate(EntityKind kind, RiskTier risk, std::size_t start, std::size_t end) {
  RawCandidate c = rule_candidate(kind, risk, start, end);
  c.pinned = true;
  return c;
}

}  // namespace

std::string_view trim_trailing_white_space(std::string_view s) {
  while (!s.empty()) {
    const auto d = text::decode_utf8_before(s, s.size());
    if (!text::is_white_space(d.cp)) break;
    s.remove_suffix(d.size);
  }
  return s;
}

std::vector<std::vector<PageLine>> page_lines(std::string_view text) {
  std::vector<std::vector<PageLine>> pages;
  std::size_t page_start = 0;
  while (true) {
    const std::size_t ff = text.find('\f', page_start);
    const std::size_t page_end = ff == std::string_view::npos ? text.size() : ff;
    std::vector<PageLine>& lines = pages.emplace_back();
    std::size_t line_start = page_start;
    while (line_start <= page_end) {
      // Sought within the page only: a text of many short pages and no line
      // feed would otherwise be read to its end once per page.
      std::size_t nl = text.substr(0, page_end).find('\n', line_start);
      if (nl == std::string_view::npos) nl = page_end;
      const std::string_view raw = text.substr(line_start, nl - line_start);
      const std::string_view kept = text::trim_white_space(raw);
      if (!kept.empty()) lines.push_back({kept, line_start + static_cast<std::size_t>(kept.data() - raw.data())});
      line_start = nl + 1;
    }
    if (ff == std::string_view::npos) break;
    page_start = ff + 1;
  }
  return pages;
}

Candidates detect_name_lines(std::string_view text) {
  std::vector<RawCandidate> out;
  for (const auto& lines : page_lines(text)) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const PageLine& above = lines[i];
      auto dob_below = scan_any(*dob_line_anchor_re, Subject(lines[i + 1].text), kDetector);
      if (!dob_below) return std::unexpected(dob_below.error());
      if (!*dob_below) continue;
      auto name = is_name_line(above.text);
      if (!name) return std::unexpected(name.error());
      if (*name) {
        out.push_back(pinned_candidate(EntityKind::PatientName, RiskTier::Direct, above.start,
                                       above.start + above.text.size()));
      }
    }
  }
  return out;
}

std::vector<RawCandidate> detect_header_footer_lines(std::string_view text) {
  std::vector<RawCandidate> out;
  if (text.find('\f') == std::string_view::npos) return out;

  // On how many pages each long line stands; first-seen order keeps the
  // output the same from run to run.
  std::unordered_map<std::string_view, std::size_t> pages_of_line;
  std::vector<std::string_view> first_seen;
  for (const auto& lines : page_lines(text)) {
    std::unordered_set<std::string_view> on_this_page;
    for (const PageLine& line : lines) {
      if (line.text.size() < kMinHeaderLineBytes || !on_this_page.insert(line.text).second) continue;
      if (pages_of_line[line.text]++ == 0) first_seen.push_back(line.text);
    }
  }

  std::vector<std::string_view> repeated;
  for (std::string_view line : first_seen) {
    if (pages_of_line[line] < 2) continue;
    const std::string lower = text::to_lower(line);
    if (std::any_of(kHeaderKeywords.begin(), kHeaderKeywords.end(),
                    [&](std::string_view k) { return lower.find(k) != std::string::npos; })) {
      repeated.push_back(line);
    }
  }
  if (repeated.empty()) return out;

  // Every occurrence of every repeated line, each line's occurrences left to
  // right and not overlapping one another. One pass over the text serves all
  // lines: a report printed twice repeats thousands of lines, and a search
  // per line would read the whole text once for each of them. Lines are
  // found by their first bytes, then by their length and whole text.
  using ByText = std::unordered_map<std::string_view, std::size_t>;
  std::unordered_map<std::string_view, std::map<std::size_t, ByText>> by_opening;
  for (std::size_t i = 0; i < repeated.size(); ++i) {
    by_opening[repeated[i].substr(0, kMinHeaderLineBytes)][repeated[i].size()].emplace(repeated[i], i);
  }
  std::vector<std::size_t> free_from(repeated.size(), 0);
  std::vector<std::vector<std::size_t>> hits(repeated.size());
  for (std::size_t pos = 0; pos + kMinHeaderLineBytes <= text.size(); ++pos) {
    const auto bucket = by_opening.find(text.substr(pos, kMinHeaderLineBytes));
    if (bucket == by_opening.end()) continue;
    for (const auto& [length, lines] : bucket->second) {
      if (length > text.size() - pos) break;
      const auto line = lines.find(text.substr(pos, length));
      if (line == lines.end() || pos < free_from[line->second]) continue;
      hits[line->second].push_back(pos);
      free_from[line->second] = pos + length;
    }
  }
  for (std::size_t i = 0; i < repeated.size(); ++i) {
    for (std::size_t pos : hits[i]) {
      RawCandidate c = pinned_candidate(EntityKind::OtherPii, RiskTier::Indirect, pos, pos + repeated[i].size());
      c.confidence = 0.5f;
      c.replacement = "[HEADER_FOOTER]";
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace quorvel::core::pass1
