#include <quorvel/core/postprocess.hpp>

#include "name_kinds.hpp"

#include <quorvel/core/allowlist.hpp>
#include <quorvel/text/regex.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <optional>

namespace quorvel::core::postprocess {
namespace {

using text::Regex;
using text::Subject;

bool is_name_kind(EntityKind kind) { return detail::is_person_name_kind(kind); }

struct Extent {
  std::uint64_t start, end;
  EntityKind kind;
};

std::vector<Extent> snapshot_of(const std::vector<RawCandidate>& candidates) {
  std::vector<Extent> snap;
  snap.reserve(candidates.size());
  for (const auto& c : candidates) snap.push_back({c.start, c.end, c.kind});
  return snap;
}

// The overlap question every repair asks of its snapshot: does a candidate
// other than `self` start before `b` and end after `a`? Entries are sorted
// by start with the two largest ends of every prefix, so a question costs a
// binary search instead of a walk over the whole list.
class SnapshotIndex {
 public:
  template <typename Keep>
  SnapshotIndex(const std::vector<Extent>& snap, Keep keep) {
    for (std::size_t j = 0; j < snap.size(); ++j)
      if (keep(snap[j])) entries_.push_back({snap[j].start, snap[j].end, j});
    std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) { return x.start < y.start; });
    Top top;
    for (const Entry& e : entries_) {
      if (!top.first || e.end > top.first->end) {
        top.second = top.first;
        top.first = e;
      } else if (!top.second || e.end > top.second->end) {
        top.second = e;
      }
      prefix_top_.push_back(top);
    }
  }

  bool any_other_reaches(std::size_t self, std::uint64_t a, std::uint64_t b) const {
    const auto k = static_cast<std::size_t>(
        std::lower_bound(entries_.begin(), entries_.end(), b, [](const Entry& e, std::uint64_t v) { return e.start < v; }) -
        entries_.begin());
    if (k == 0) return false;
    const Top& top = prefix_top_[k - 1];
    const std::optional<Entry>& best = top.first->index != self ? top.first : top.second;
    return best && best->end > a;
  }

 private:
  struct Entry {
    std::uint64_t start, end;
    std::size_t index;
  };
  struct Top {
    std::optional<Entry> first, second;
  };
  std::vector<Entry> entries_;
  std::vector<Top> prefix_top_;
};

std::size_t floor_boundary(std::string_view text, std::uint64_t p) {
  return p >= text.size() ? text.size() : text::floor_char_boundary(text, static_cast<std::size_t>(p));
}
std::size_t ceil_boundary(std::string_view text, std::uint64_t p) {
  return p >= text.size() ? text.size() : text::ceil_char_boundary(text, static_cast<std::size_t>(p));
}

using MatchLength = std::expected<std::optional<std::size_t>, text::RegexError>;

// Length of an anchored match of `re` on text[from, to), searched as a text
// of its own so that ^ and $ see the piece's ends. A limit of the pattern
// engine is an error: the span would silently stay short.
MatchLength anchored_match(const Regex& re, std::string_view text, std::size_t from, std::size_t to) {
  std::string_view piece = text.substr(from, to - from);
  Subject subject(piece);
  auto m = re.find_at(subject, 0);
  if (!m) return std::unexpected(std::move(m.error()));
  if (!*m || (*m)->start() != 0) return std::nullopt;
  return (*m)->end();
}

// Characters a particle-and-surname run can consist of: blanks, ASCII
// letters, the Latin-1 letters up to U+0178, apostrophes and the hyphen. A
// match of the particle pattern never crosses anything else.
bool may_continue_surname(char32_t cp) {
  return cp == U' ' || cp == U'\t' || cp == U'\'' || cp == U'\u2019' || cp == U'-' || (cp >= U'A' && cp <= U'Z') ||
         (cp >= U'a' && cp <= U'z') || (cp >= 0xC0 && cp <= 0x178);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_particle_token(std::string_view token) {
  static constexpr std::string_view kParticles[] = {"van", "den", "der", "de", "te",  "ter", "ten",
                                                    "op",  "het", "'t",  "in", "\u2019t"};
  for (std::string_view p : kParticles) {
    if (p.size() != token.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < p.size() && same; ++i) {
      const char c = token[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == p[i];
    }
    if (same) return true;
  }
  return false;
}

// Where a match of the particle pattern starting at `from` must end at the
// latest: the pattern begins with a blank, each particle is a whole token
// between blanks, and the family name is the first token that is not a
// particle. Searching only up to the end of that token gives the same
// match as searching the rest of the text, and a long run of words costs
// each candidate only the particles and one word.
std::size_t surname_run_end(std::string_view text, std::size_t from) {
  std::size_t p = from;
  if (p >= text.size() || !is_blank(text[p])) return p;
  while (p < text.size()) {
    while (p < text.size() && is_blank(text[p])) ++p;
    const std::size_t token = p;
    while (p < text.size() && !is_blank(text[p])) {
      auto d = text::decode_utf8(text, p);
      if (!may_continue_surname(d.cp)) break;
      p += d.size;
    }
    if (p == token || !is_particle_token(text.substr(token, p - token))) return p;
    if (p < text.size() && !is_blank(text[p])) return p;
  }
  return p;
}

bool is_line_end(char c) { return c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

std::expected<void, text::RegexError> extend_compound_surnames(std::string_view text,
                                                               std::vector<RawCandidate>& candidates) {
  static const Regex& particle_surname = Regex::builtin(
      "^(?:[ \\t]+(?i:van|den|der|de|te|ter|ten|op|het|'t|\u2019t|in))+[ \\t]+[A-Z\u00c0-\u0178][A-Za-z\u00c0-\u00ff'\u2019\\-]+",
      "valid trailing particle surname regex");
  const auto snap = snapshot_of(candidates);
  const SnapshotIndex others(snap, [](const Extent& e) { return !is_name_kind(e.kind); });
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    RawCandidate& c = candidates[i];
    if (!is_name_kind(c.kind)) continue;
    std::uint64_t g = c.end;
    while (g < n) {
      g = ceil_boundary(text, g);
      auto found = anchored_match(particle_surname, text, g, surname_run_end(text, g));
      if (!found) return std::unexpected(std::move(found.error()));
      const auto& len = *found;
      if (!len) break;
      const std::uint64_t h = g + *len;
      if (allowlist::is_medical_eponym(text.substr(g, *len))) break;
      // Name spans do not stop the widening; any other candidate in the way does.
      if (others.any_other_reaches(i, c.end, h)) break;
      c.end = h;
      g = h;
    }
  }
  return {};
}

std::expected<void, text::RegexError> expand_saint_org_prefixes(std::string_view text,
                                                                std::vector<RawCandidate>& candidates) {
  static const Regex& saint_prefix = Regex::builtin(
      "(?i)(?:^|[^A-Za-z\u00c0-\u00ff])((?:Saint|Sainte|St\\.?|Ste\\.?|Sint)-)$", "valid saint prefix regex");
  static const Regex& school_context = Regex::builtin(
      "(?i)\\b(?:\u00e9cole|ecole|school|coll\u00e8ge|college|lyc\u00e9e|lycee|ath\u00e9n\u00e9e|athenee|institut)[ \\t]+$",
      "valid school context regex");
  // The longest prefix (Sainte-, 7 bytes) and the character before it fit in
  // 16 bytes, and with a window that long the ^ of the pattern can only mean
  // the real start of the text.
  constexpr std::size_t kPrefixWindow = 16;
  constexpr std::size_t kSchoolWindow = 32;
  const auto snap = snapshot_of(candidates);
  const SnapshotIndex all(snap, [](const Extent&) { return true; });
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    RawCandidate& c = candidates[i];
    const std::size_t s = floor_boundary(text, c.start);
    if (s == 0) continue;
    const std::size_t w = s > kPrefixWindow ? text::floor_char_boundary(text, s - kPrefixWindow) : 0;
    std::string_view window = text.substr(w, s - w);
    Subject subject(window);
    auto m = saint_prefix.find_at(subject, 0);
    if (!m) return std::unexpected(std::move(m.error()));
    if (!*m) continue;
    auto group = (*m)->group(1);
    if (!group) continue;
    const std::size_t p = w + group->start;

    if (c.kind == EntityKind::PersonName) {
      const std::size_t ws = p > kSchoolWindow ? text::floor_char_boundary(text, p - kSchoolWindow) : 0;
      std::string_view before = text.substr(ws, p - ws);
      Subject before_subject(before);
      auto school = school_context.find_at(before_subject, 0);
      if (!school) return std::unexpected(std::move(school.error()));
      if (!*school) continue;
      c.kind = EntityKind::Employer;
    } else if (c.kind != EntityKind::Hospital && c.kind != EntityKind::Employer &&
               c.kind != EntityKind::SchoolName) {
      continue;
    }
    if (!all.any_other_reaches(i, p, s)) c.start = p;
  }
  return {};
}

std::expected<void, text::RegexError> expand_address_lines(std::string_view text,
                                                           std::vector<RawCandidate>& candidates) {
  static const Regex& street_prefix = Regex::builtin(
      "(?i)^(?:AV\\.?|AVENUE|RUE|BD|BLD|BOULEVARD|CHAUSS[\u00c9E]E|CH\\.?|PLACE|ALL[\u00c9E]E|DR[\u00c8E]VE|CLOS|"
      "IMPASSE|SQUARE|CHEMIN|ROUTE|STRAAT|LAAN|STEENWEG|PLEIN)\\b",
      "valid street line prefix regex");
  static const Regex& trailing_box = Regex::builtin(
      "(?i)^[ \\t]+(?:\\d{1,3}|(?:bte|bo[\u00eei]te|bus|app\\.?)[ \\t]*\\d+[A-Za-z]?)$", "valid trailing box regex");
  // The start of the box alternative of trailing_box, to reject a long
  // remainder of a line without searching all of it.
  static const Regex& box_word = Regex::builtin("(?i)^(?:bte|bo[\u00eei]te|bus|app)", "valid box word regex");
  // A street word is at most a dozen bytes (long s for s included), so the
  // word and the character that decides \b lie within this many bytes.
  constexpr std::size_t kStreetWindow = 64;
  // Three digits of up to four bytes each.
  constexpr std::size_t kHouseNumberBytes = 12;
  const auto snap = snapshot_of(candidates);
  const SnapshotIndex all(snap, [](const Extent&) { return true; });
  const std::size_t n = text.size();
  // Line breaks, found once: a line starts after a line feed or form feed
  // and ends at a line feed, form feed or carriage return.
  std::vector<std::size_t> start_breaks, end_breaks;
  if (std::any_of(candidates.begin(), candidates.end(), [](const RawCandidate& c) { return c.kind == EntityKind::Address; })) {
    for (std::size_t p = 0; p < n; ++p) {
      if (text[p] == '\n' || text[p] == '\f') start_breaks.push_back(p);
      if (is_line_end(text[p])) end_breaks.push_back(p);
    }
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    RawCandidate& c = candidates[i];
    if (c.kind != EntityKind::Address) continue;
    const std::size_t s = floor_boundary(text, c.start);
    const std::size_t e = ceil_boundary(text, c.end);
    if (s >= e) continue;
    c.start = s;
    c.end = e;

    auto before = std::lower_bound(start_breaks.begin(), start_breaks.end(), s);
    std::size_t ls = before == start_breaks.begin() ? 0 : *std::prev(before) + 1;
    auto after = std::lower_bound(end_breaks.begin(), end_breaks.end(), s);
    std::size_t le = after == end_breaks.end() ? n : *after;
    while (ls < le && (text[ls] == ' ' || text[ls] == '\t')) ++ls;
    while (le > ls && (text[le - 1] == ' ' || text[le - 1] == '\t')) --le;

    if (ls < c.start) {
      const std::size_t window = std::min(le, ceil_boundary(text, ls + kStreetWindow));
      auto street = anchored_match(street_prefix, text, ls, window);
      if (!street) return std::unexpected(std::move(street.error()));
      if (*street && !all.any_other_reaches(i, ls, c.start)) c.start = ls;
    }
    if (c.end < le && is_blank(text[c.end])) {
      std::size_t q = c.end;
      while (q < le && is_blank(text[q])) ++q;
      bool may_match = le - q <= kHouseNumberBytes;
      if (!may_match) {
        auto word = anchored_match(box_word, text, q, ceil_boundary(text, q + 16));
        if (!word) return std::unexpected(std::move(word.error()));
        may_match = word->has_value();
      }
      if (may_match) {
        auto box = anchored_match(trailing_box, text, c.end, le);
        if (!box) return std::unexpected(std::move(box.error()));
        if (*box && c.end + **box == le && !all.any_other_reaches(i, c.end, le)) c.end = le;
      }
    }
  }
  return {};
}

std::expected<void, text::RegexError> extend_birth_dates_over_ages(std::string_view text,
                                                                   std::vector<RawCandidate>& candidates) {
  static const Regex& exact_age = Regex::builtin(
      "^(?:[ \\t]*\\(\\d{1,3}[ \\t]*(?:ans|jaar|jr\\.?|j\\.?)\\)|(?:[ \\t]*[,;/][ \\t]*|[ \\t]+)\\d{1,3}[ \\t]*"
      "(?:ans|jaar|jr\\.?|j\\.?)(?:\\.|\\b|$))",
      "valid parenthetical age regex");
  const std::size_t n = text.size();
  // How far a match starting at `from` can reach, with the character after
  // it: blanks, a separator, blanks, up to three digits, blanks, the unit
  // and its closing mark. Searching only that far gives the same match as
  // searching the rest of the text.
  auto reach = [&](std::size_t p) {
    auto skip_blanks = [&] {
      while (p < n && is_blank(text[p])) ++p;
    };
    skip_blanks();
    p = std::min(n, p + 8);
    skip_blanks();
    p = std::min(n, p + 16);
    skip_blanks();
    p = std::min(n, p + 16);
    return ceil_boundary(text, p);
  };
  for (RawCandidate& c : candidates) {
    if (c.kind != EntityKind::DobAge || c.end >= n) continue;
    const std::size_t e = ceil_boundary(text, c.end);
    if (e >= n) continue;
    auto age = anchored_match(exact_age, text, e, reach(e));
    if (!age) return std::unexpected(std::move(age.error()));
    if (*age) c.end = e + **age;
  }
  return {};
}

}  // namespace quorvel::core::postprocess
