/*
 * Turns overlapping findings into a list without overlaps, in text order. Both merge functions
 * sort the candidates by priority and accept them greedily, with KeptIntervals recording the bytes
 * already taken. merge_candidates first discards neural findings that read as marks or laboratory
 * values and drops a loser whole; merge_keeping_coverage skips those tests and keeps the parts of
 * a loser that are still free. The two false-positive tests look at the text behind the span as
 * well as at the span itself.
 */
#include <quorvel/core/merger.hpp>

#include <quorvel/text/split.hpp>

#include <quorvel/text/regex.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace quorvel::core::merger {
namespace {

using text::Regex;
using text::Subject;

// Higher wins. Findings of the user beat the rules, the rules beat the neural engines, and among
// the rules Niss comes before the other structured kinds and those before the rest.
std::uint8_t merge_rank(const RawCandidate& c) {
  switch (c.source) {
    case SpanSource::Manual:
      return 5;
    case SpanSource::Pass1:
      if (c.kind == EntityKind::Niss) return 4;
      return is_structured_kind(c.kind) ? 3 : 2;
    case SpanSource::Pass2:
      return 1;
  }
  return 1;
}

// Priority order of the greedy pick: true when a must be tried before b.
bool outranks(const RawCandidate& a, const RawCandidate& b) {
  const auto ra = merge_rank(a), rb = merge_rank(b);
  if (ra != rb) return ra > rb;
  if (a.risk != b.risk) return a.risk == RiskTier::Direct;
  // NaN compares false both ways: equal here, as intended.
  if (a.confidence > b.confidence) return true;
  if (a.confidence < b.confidence) return false;
  // The lengths are unsigned: an end before the start would wrap to a huge value, so both merge
  // functions erase such candidates before ranking.
  const auto la = a.end - a.start, lb = b.end - b.start;
  if (la != lb) return la > lb;
  return a.start < b.start;
}

bool by_position(const RawCandidate& a, const RawCandidate& b) {
  return a.start != b.start ? a.start < b.start : a.end < b.end;
}

// Non-overlapping kept intervals keyed by start. Because they never overlap,
// their ends rise with their starts, so the one interval that can overlap
// [s, e) from the left is the last one starting before e.
class KeptIntervals {
 public:
  bool overlaps(std::uint64_t s, std::uint64_t e) const {
    // An interval starting at e lies outside [s, e). Touching is no overlap: with [5, 10) kept,
    // [10, 12) is free.
    auto it = by_start_.lower_bound(e);
    if (it == by_start_.begin()) return false;
    --it;
    return it->second > s;
  }
  // The interval must not be empty or overlap a kept one; overlaps and gaps rely on that, and
  // emplace would ignore a start already present.
  void add(std::uint64_t s, std::uint64_t e) { by_start_.emplace(s, e); }
  // The uncovered pieces of [s, e), left to right.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps(std::uint64_t s, std::uint64_t e) const {
    // With [3, 5) and [8, 10) kept, [2, 12) yields [2, 3), [5, 8) and [10, 12).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    std::uint64_t p = s;
    auto it = by_start_.upper_bound(s);
    if (it != by_start_.begin()) {
      auto prev = std::prev(it);
      // An interval that starts at or before s may cover the front of the range.
      if (prev->second > p) p = prev->second;
    }
    for (; it != by_start_.end() && it->first < e; ++it) {
      if (it->first > p) out.emplace_back(p, it->first);
      p = std::max(p, it->second);
    }
    if (p < e) out.emplace_back(p, e);
    return out;
  }

 private:
  std::map<std::uint64_t, std::uint64_t> by_start_;
};

std::vector<RawCandidate> drop_false_positives(std::optional<std::string_view> text,
                                               const packs::MergedPackConfig* config,
                                               std::vector<RawCandidate> candidates) {
  std::erase_if(candidates, [](const RawCandidate& c) { return c.start >= c.end; });
  if (text) {
    std::erase_if(candidates,
                  [&](const RawCandidate& c) { return is_clinical_lab_value_false_positive(*text, c, config); });
    std::erase_if(candidates,
                  [&](const RawCandidate& c) { return is_academic_score_false_positive(*text, c, config); });
  }
  return candidates;
}

// Indices of the candidates in greedy order. A NaN confidence ties with
// every other confidence, so `outranks` is not a strict weak order and
// std::stable_sort's requirements do not hold; this bottom-up merge sort
// stays stable and in bounds whatever the comparisons say.
std::vector<std::size_t> priority_order(const std::vector<RawCandidate>& candidates) {
  const std::size_t n = candidates.size();
  std::vector<std::size_t> order(n), buffer(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  // Runs of width 1, 2, 4 and so on are merged in pairs. With n = 5 and width 2 the last run has
  // one element and an empty partner, so it is copied across.
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) {
        // Take from the right run only when it strictly outranks: ties keep list order.
        buffer[out++] = outranks(candidates[order[b]], candidates[order[a]]) ? order[b++] : order[a++];
      }
      while (a < mid) buffer[out++] = order[a++];
      while (b < hi) buffer[out++] = order[b++];
    }
    order.swap(buffer);
  }
  return order;
}

struct SpanText {
  std::string_view span;
  std::string_view after;
};

// The shared preconditions of both false-positive tests.
std::optional<SpanText> false_positive_subject(std::string_view text, const RawCandidate& c,
                                               const packs::MergedPackConfig* config, std::string_view pack_id) {
  if (!config || config->pack_id != pack_id) return std::nullopt;
  // Findings of the rules or the user, pinned ones and structured kinds are never discarded as
  // marks or laboratory values.
  if (c.source != SpanSource::Pass2 || c.pinned || is_structured_kind(c.kind)) return std::nullopt;
  auto b = sanitize_span_bounds(text, c.start, c.end);
  if (!b) return std::nullopt;
  return SpanText{text.substr(b->first, b->second - b->first), text.substr(b->second)};
}

// A regex run that fails counts as no match, so the candidate is kept.
bool matches(const Regex& re, std::string_view s) {
  Subject subject(s);
  auto r = re.is_match(subject);
  return r && *r;
}

// Compared byte for byte, case included; the micro sign is U+00B5, so the Greek letter mu does not
// match.
constexpr std::array<std::string_view, 15> kClinicalUnits = {
    "U/L", "UI/L", "mg/dL", "mmol/L", "\u00b5mol/L", "umol/L", "g/L", "g/dL",
    "ng/mL", "\u00b5g/L", "ug/L", "mEq/L", "kU/L", "mL/min", "%"};

}  // namespace

// The best candidate is kept first, and a later one that overlaps kept bytes is dropped whole.
// Once [0, 10) is kept, [8, 15) goes, and it no longer covers bytes 10 to 14.
std::vector<RawCandidate> merge_candidates(std::optional<std::string_view> text, const packs::MergedPackConfig* config,
                                           std::vector<RawCandidate> candidates) {
  candidates = drop_false_positives(text, config, std::move(candidates));
  const auto order = priority_order(candidates);
  KeptIntervals kept;
  std::vector<RawCandidate> out;
  for (std::size_t i : order) {
    RawCandidate& c = candidates[i];
    if (kept.overlaps(c.start, c.end)) continue;
    kept.add(c.start, c.end);
    out.push_back(std::move(c));
  }
  std::stable_sort(out.begin(), out.end(), by_position);
  return out;
}

std::vector<RawCandidate> merge_keeping_coverage(std::string_view text, const packs::MergedPackConfig*,
                                                 std::vector<RawCandidate> candidates) {
  // Every candidate here passed the mark and laboratory-value tests before
  // it was widened; testing the widened text again could drop bytes that
  // were covered (a neural "Year" widened to "Year 10" reads as a mark).
  std::erase_if(candidates, [](const RawCandidate& c) { return c.start >= c.end; });
  const auto order = priority_order(candidates);
  KeptIntervals kept;
  std::vector<RawCandidate> out;
  for (std::size_t i : order) {
    RawCandidate& c = candidates[i];
    if (!kept.overlaps(c.start, c.end)) {
      kept.add(c.start, c.end);
      out.push_back(std::move(c));
      continue;
    }
    // A losing candidate is cut down to what is still free. In "Ward 12 North" with "12" kept at
    // [5, 7), a candidate for [0, 13) leaves [0, 4) and [8, 13), the blanks trimmed off. The gaps
    // are computed once, before the loop adds to kept.
    for (auto [s, e] : kept.gaps(c.start, c.end)) {
      std::string_view piece = text::trim_white_space(text.substr(s, e - s));
      if (piece.empty()) continue;
      // Copied, not moved, as several gaps may come from one candidate; the parts share its kind,
      // confidence and any fixed replacement.
      RawCandidate part = c;
      // The trimmed piece is still a view into text, so the pointer difference is its byte offset.
      part.start = static_cast<std::uint64_t>(piece.data() - text.data());
      part.end = part.start + piece.size();
      kept.add(part.start, part.end);
      out.push_back(std::move(part));
    }
  }
  std::stable_sort(out.begin(), out.end(), by_position);
  return out;
}

bool starts_with_clinical_unit(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  std::string_view r = t.substr(i);
  for (std::string_view u : kClinicalUnits) {
    if (!r.starts_with(u)) continue;
    if (u == "%") return true;
    if (r.size() == u.size()) return true;
    auto d = text::decode_utf8(r, u.size());
    // A unit must not run on: "g/Lx" and "mL/min/1" are refused. The percent sign needs no such
    // boundary.
    const bool glued = d.cp == U'/' || text::is_alphabetic(d.cp) || text::is_numeric(d.cp);
    if (!glued) return true;
  }
  return false;
}

// True means the span reads as a mark, grade or school year, and drop_false_positives then removes
// it. Applies to the school pack alone. The patterns are anchored at both ends, apart from
// split_denom, so a span with further words is kept.
bool is_academic_score_false_positive(std::string_view text, const RawCandidate& candidate,
                                      const packs::MergedPackConfig* config) {
  static const Regex& fraction = Regex::builtin(
      R"((?i)^\d{1,3}(?:[.,]\d{1,2})?\s*(?:/|sur|op)\s*\d{1,3}(?:[.,]\d{1,2})?$)", "valid fraction score regex");
  static const Regex& percent = Regex::builtin(R"(^\d{1,3}(?:[.,]\d{1,2})?\s*%$)", "valid percent score regex");
  static const Regex& letter = Regex::builtin(R"(^[A-F](?:[+-]|\*)?$)", "valid letter grade regex");
  static const Regex& gpa = Regex::builtin(
      R"((?i)^[CQ]?GPA\s*:?\s*\d(?:[.,]\d{1,2})?(?:\s*/\s*\d(?:[.,]\d{1,2})?)?$)", "valid GPA regex");
  static const Regex& cefr =
      Regex::builtin(R"((?i)^(?:(?:CEFR|CECRL|ERK|GER)\s*:?\s*)?[ABC][12][+-]?$)", "valid CEFR regex");
  static const Regex& grade_term = Regex::builtin(
      R"((?i)^(?:(?:Grade|Year|Term|Quarter|Semester|Trimester|Trimestre|Semestre|P[ée]riode|Halbjahr|Groep|Leerjaar|Jahrgang|Level|Key\s+Stage)\s+\d{1,2}|\d{1,2}(?:st|nd|rd|th)\s+(?:Grade|Year))$)",
      "valid grade/term regex");
  static const Regex& test_score =
      Regex::builtin(R"((?i)^(?:SAT|PSAT|ACT|AP|IB|GCSE|IELTS)\s*:?\s*\d{1,4}(?:[.,]\d)?$)", "valid test score regex");
  static const Regex& numeric_only = Regex::builtin(R"(^\d{1,3}(?:[.,]\d{1,2})?$)", "valid numeric score regex");
  // The word boundary keeps "/20" from matching inside "/200".
  static const Regex& split_denom =
      Regex::builtin(R"(^\s*/\s*(?:10|20|25|50|100|4(?:\.0)?)\b)", "valid split denom regex");
  static const Regex& academic_year = Regex::builtin(
      "(?i)^(?:(?:AY|School\\s+Year|Academic\\s+Year|Ann[\u00e9e]e\\s+scolaire|Schooljaar|Schuljahr)\\s*:?\\s*)?"
      "((?:19|20)\\d{2})\\s*[-/\u2013]\\s*((?:19|20)?\\d{2})$",
      "valid academic year regex");

  auto subject = false_positive_subject(text, candidate, config, "school");
  if (!subject) return false;

  std::string_view core = text::trim_white_space(subject->span);
  // Brackets and punctuation at the edges are not part of the mark: "(12/20)" is tested as
  // "12/20".
  auto is_bracket = [](char ch) {
    return ch == '(' || ch == ')' || ch == ',' || ch == ':' || ch == ';' || ch == '[' || ch == ']';
  };
  while (!core.empty() && is_bracket(core.front())) core.remove_prefix(1);
  while (!core.empty() && is_bracket(core.back())) core.remove_suffix(1);
  if (core.empty()) return false;

  for (const Regex* re : {&fraction, &percent, &letter, &gpa, &cefr, &grade_term, &test_score}) {
    if (matches(*re, core)) return true;
  }
  // A bare number is a mark only if the text after the span completes it, as with "15" before " /
  // 20" or before "%".
  if (matches(numeric_only, core)) {
    std::string_view after = subject->after;
    while (!after.empty()) {
      auto d = text::decode_utf8(after, 0);
      if (!text::is_white_space(d.cp)) break;
      after.remove_prefix(d.size);
    }
    if (after.starts_with('%')) return true;
    if (matches(split_denom, subject->after)) return true;
  }
  Subject core_subject(core);
  auto m = academic_year.find_at(core_subject, 0);
  if (m && *m) {
    std::string_view g1 = (*m)->str(core, 1), g2 = (*m)->str(core, 2);
    std::uint32_t first = 0, second = 0;
    auto r1 = std::from_chars(g1.data(), g1.data() + g1.size(), first);
    auto r2 = std::from_chars(g2.data(), g2.data() + g2.size(), second);
    if (r1.ec != std::errc{} || r1.ptr != g1.data() + g1.size() || r2.ec != std::errc{} ||
        r2.ptr != g2.data() + g2.size())
      return false;
    // The second year must follow the first: 2023-24 gives 2024 % 100 = 24, and 1999-00 gives 0. A
    // span 2023-2025 stays a finding.
    if (g2.size() == 2) return (first + 1) % 100 == second;
    if (g2.size() == 4) return first + 1 == second;
    return false;
  }
  return false;
}

// Recognises a laboratory code with its value, for the medical pack alone. A known unit must
// confirm it: either wholly after the span, as "CRP 12" before " mg/L", or split by the end of the
// span, as "CRP 12 mg" before "/L".
bool is_clinical_lab_value_false_positive(std::string_view text, const RawCandidate& candidate,
                                          const packs::MergedPackConfig* config) {
  static const Regex& lab_code = Regex::builtin(
      "^[A-Za-z][A-Za-z0-9\\-]{1,11}\\s+\\d+(?:[.,]\\d+)?(?:\\s+([A-Za-z\u00b5]+))?$", "valid lab code regex");
  auto subject = false_positive_subject(text, candidate, config, "medical");
  if (!subject) return false;
  std::string_view core = text::trim_white_space(subject->span);
  Subject core_subject(core);
  auto m = lab_code.find_at(core_subject, 0);
  if (!m || !*m) return false;
  if (auto unit = (*m)->group(1)) {
    if (!subject->after.starts_with('/')) return false;
    // A unit with its following character fits well within 32 bytes.
    std::string_view after = subject->after;
    // Cut at a character boundary, so that decoding the character after the unit meets no half
    // character.
    if (after.size() > 32) after = after.substr(0, text::floor_char_boundary(after, 32));
    // For "CRP 12 mg" before "/L" this gives "mg/L". The group offsets are relative to core, not
    // to text.
    std::string joined(core.substr(unit->start, unit->size()));
    joined.append(after);
    return starts_with_clinical_unit(joined);
  }
  return starts_with_clinical_unit(subject->after);
}

}  // namespace quorvel::core::merger
