#include <quorvel/core/allowlist.hpp>
#include <quorvel/core/postprocess.hpp>

#include <quorvel/base/uuid.hpp>
#include <quorvel/text/regex.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <optional>
#include <set>
#include <unordered_set>

namespace quorvel::core::postprocess {
namespace {

using text::Regex;
using text::Subject;

constexpr std::array<std::string_view, 11> kHonorifics = {"Madame ", "Mme. ", "Mme ",     "Mevrouw ",
                                                          "Mevr. ",  "Mevr ", "Monsieur ", "M. ",
                                                          "Dhr. ",   "Dhr ",  "De heer "};
constexpr std::array<std::string_view, 11> kParticles = {"de",  "te",  "op",  "'t",  "\u2019t", "van",
                                                         "den", "der", "ter", "ten", "het"};

bool is_seed_kind(EntityKind kind) {
  switch (kind) {
    case EntityKind::PatientName:
    case EntityKind::DoctorName:
    case EntityKind::PersonName:
    case EntityKind::StudentName:
    case EntityKind::GuardianName:
    case EntityKind::TeacherName:
    case EntityKind::SchoolName:
      return true;
    default:
      return false;
  }
}

bool is_replaceable_kind(EntityKind kind) { return is_seed_kind(kind) && kind != EntityKind::SchoolName; }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

bool ascii_iequal_prefix(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  return ascii_lower(s.substr(0, prefix.size())) == ascii_lower(prefix);
}

std::string_view trim_ws(std::string_view s) {
  while (!s.empty()) {
    auto d = text::decode_utf8(s, 0);
    if (!text::is_white_space(d.cp)) break;
    s.remove_prefix(d.size);
  }
  while (!s.empty()) {
    auto d = text::decode_utf8_before(s, s.size());
    if (!text::is_white_space(d.cp)) break;
    s.remove_suffix(d.size);
  }
  return s;
}

std::vector<std::string_view> split_ws(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t pos = 0, start = 0;
  bool in = false;
  while (pos < s.size()) {
    auto d = text::decode_utf8(s, pos);
    if (text::is_white_space(d.cp)) {
      if (in) out.push_back(s.substr(start, pos - start));
      in = false;
    } else if (!in) {
      in = true;
      start = pos;
    }
    pos += d.size;
  }
  if (in) out.push_back(s.substr(start));
  return out;
}

bool is_particle(std::string_view token) {
  const std::string lower = text::to_lower(token);
  return std::find(kParticles.begin(), kParticles.end(), lower) != kParticles.end();
}

std::string join(std::span<const std::string_view> tokens) {
  std::string out;
  for (std::string_view t : tokens) {
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

struct PropagationForm {
  std::string form;
  RiskTier risk;
  SpanSource source;
  EntityKind kind;
  std::string replacement;
};

// The spans of the list keyed by (start, end, insertion order), which is the
// order a stable sort by (start, end) of the appended list gives. Overlap
// queries only look back as far as the longest span ever held.
class SpanIndex {
 public:
  explicit SpanIndex(std::vector<DetectedSpan>& initial) {
    for (auto& s : initial) insert(std::move(s));
  }

  void insert(DetectedSpan span) {
    longest_ = std::max<std::uint64_t>(longest_, span.end_byte - std::min(span.start_byte, span.end_byte));
    Key key{span.start_byte, span.end_byte, seq_++};
    spans_.emplace(key, std::move(span));
  }

  // Whether a new occurrence [ms, me) may be added: every span overlapping it
  // must be a replaceable name span lying inside it and strictly shorter.
  bool accepts(std::uint64_t ms, std::uint64_t me) const {
    const std::uint64_t from = ms > longest_ ? ms - longest_ : 0;
    for (auto it = spans_.lower_bound(Key{from, 0, 0}); it != spans_.end() && it->first.start < me; ++it) {
      const DetectedSpan& s = it->second;
      if (!(s.start_byte < me && s.end_byte > ms)) continue;
      const bool gives_way = is_replaceable_kind(s.kind) && s.start_byte >= ms && s.end_byte <= me &&
                             (s.end_byte - s.start_byte) < (me - ms);
      if (!gives_way) return false;
    }
    return true;
  }

  void remove_inside(std::uint64_t ms, std::uint64_t me) {
    for (auto it = spans_.lower_bound(Key{ms, 0, 0}); it != spans_.end() && it->first.start <= me;) {
      if (it->first.end <= me)
        it = spans_.erase(it);
      else
        ++it;
    }
  }

  std::vector<DetectedSpan> take() {
    std::vector<DetectedSpan> out;
    out.reserve(spans_.size());
    for (auto& [key, span] : spans_) out.push_back(std::move(span));
    spans_.clear();
    return out;
  }

 private:
  struct Key {
    std::uint64_t start, end, seq;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  std::map<Key, DetectedSpan> spans_;
  std::uint64_t longest_ = 0;
  std::uint64_t seq_ = 0;
};

std::vector<PropagationForm> collect_forms(std::string_view text, const std::vector<DetectedSpan>& spans) {
  std::vector<PropagationForm> forms;
  std::unordered_set<std::string> seen;  // ASCII-lower-cased form texts
  const std::size_t n = text.size();
  for (const DetectedSpan& span : spans) {
    if (!span.active || !is_seed_kind(span.kind)) continue;
    const std::size_t s = span.start_byte >= n ? n : text::floor_char_boundary(text, span.start_byte);
    const std::size_t e = span.end_byte >= n ? n : text::ceil_char_boundary(text, span.end_byte);
    if (s >= e) continue;
    const std::string_view name = trim_ws(text.substr(s, e - s));
    if (text::char_count(name) < 4 || allowlist::is_medical_eponym(name)) continue;

    std::vector<std::string> candidates{std::string(name)};
    if (span.kind == EntityKind::PatientName || span.kind == EntityKind::StudentName) {
      for (auto& v : derive_name_variants(name)) candidates.push_back(std::move(v));
    }
    for (auto& form : candidates) {
      if (text::char_count(form) < 4 || allowlist::is_medical_eponym(form)) continue;
      if (!seen.insert(ascii_lower(form)).second) continue;
      forms.push_back({std::move(form), span.risk, span.source, span.kind, span.replacement});
    }
  }
  std::stable_sort(forms.begin(), forms.end(), [](const PropagationForm& a, const PropagationForm& b) {
    return a.form.size() > b.form.size();
  });
  return forms;
}

}  // namespace

std::vector<std::string> derive_name_variants(std::string_view name) {
  std::string_view rest = name;
  for (std::string_view h : kHonorifics) {
    if (ascii_iequal_prefix(rest, h) && text::is_char_boundary(rest, h.size())) {
      rest.remove_prefix(h.size());
      break;
    }
  }
  rest = trim_ws(rest);
  const auto tokens = split_ws(rest);
  std::vector<std::string> out;
  if (tokens.size() < 2) return out;

  const std::span<const std::string_view> all(tokens);
  const auto leading_tokens = all.first(tokens.size() - 1);
  const bool has_long_leading =
      std::any_of(leading_tokens.begin(), leading_tokens.end(), [](std::string_view t) { return t.size() > 1; });
  if (!is_particle(tokens.back()) && has_long_leading) {
    const std::string leading = join(leading_tokens);
    out.push_back(std::string(tokens.back()) + " " + leading);
    if (text::char_count(leading) >= 5 && !allowlist::is_medical_eponym(leading)) out.push_back(leading);
  }
  if (tokens.size() >= 3 && !is_particle(tokens[0]) && is_particle(tokens[1])) {
    const std::string trailing = join(all.subspan(1));
    out.push_back(trailing + " " + std::string(tokens[0]));
    if (text::char_count(trailing) >= 5 && !allowlist::is_medical_eponym(trailing)) out.push_back(trailing);
  }
  return out;
}

Status<text::RegexError> propagate_named_entities(std::string_view text, std::vector<DetectedSpan>& spans) {
  const auto forms = collect_forms(text, spans);
  SpanIndex index(spans);
  spans.clear();
  if (!forms.empty()) {
    const Subject subject(text);
    for (const PropagationForm& entry : forms) {
      auto re = Regex::compile("(?i)\\b" + text::escape_literal(entry.form) + "\\b");
      if (!re) continue;
      auto matches = re->find_all(subject);
      if (!matches) {
        spans = index.take();
        return std::unexpected(std::move(matches.error()));
      }
      for (const text::Match& m : *matches) {
        const std::uint64_t ms = m.start(), me = m.end();
        if (!index.accepts(ms, me)) continue;
        index.remove_inside(ms, me);
        DetectedSpan added;
        added.id = new_uuid_v4();
        added.start_byte = ms;
        added.end_byte = me;
        added.kind = entry.kind;
        added.risk = entry.risk;
        added.source = entry.source;
        added.confidence = 0.95f;
        added.replacement = entry.replacement;
        added.active = true;
        index.insert(std::move(added));
      }
    }
  }
  spans = index.take();
  Utf16Cursor cursor(text);
  for (DetectedSpan& s : spans) {
    s.start_utf16 = cursor.offset(s.start_byte);
    s.end_utf16 = cursor.offset(s.end_byte);
  }
  return {};
}

}  // namespace quorvel::core::postprocess
