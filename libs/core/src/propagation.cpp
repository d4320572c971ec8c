#include <quorvel/core/allowlist.hpp>
#include <quorvel/core/postprocess.hpp>

#include "name_kinds.hpp"
#include <quorvel/text/split.hpp>

#include <quorvel/base/uuid.hpp>
#include <quorvel/text/regex.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <span>
#include <optional>
#include <cstdint>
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

bool is_seed_kind(EntityKind kind) { return detail::is_person_name_kind(kind) || kind == EntityKind::SchoolName; }
bool is_replaceable_kind(EntityKind kind) { return detail::is_person_name_kind(kind); }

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
    const std::string_view name = text::trim_white_space(text.substr(s, e - s));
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

// Case-insensitive search of a name form without compiling a pattern. ASCII
// and Latin-1 letters have exactly one case partner in their own range,
// except k, s, å, ÿ and ß whose further partners (KELVIN SIGN, LONG S,
// ANGSTROM SIGN, Y WITH DIAERESIS, CAPITAL SHARP S) lie outside it. When a
// text holds none of those outside partners of a form's letters, the form
// matches a stretch exactly when both agree byte for byte once lowered by
// the in-range pairs, which keeps lengths. Everything else (µ, letters
// beyond Latin-1, or an outside partner present in the text) goes through
// the pattern engine. Word boundaries are those of the pattern dialect.
class PlainFormSearch {
 public:
  explicit PlainFormSearch(std::string_view text) : text_(text), lowered_(text) {
    for (std::size_t i = 0; i < lowered_.size(); ++i) lower_at(lowered_, i);
    long_s_ = text.find("\u017f") != std::string_view::npos;
    kelvin_ = text.find("\u212a") != std::string_view::npos;
    angstrom_ = text.find("\u212b") != std::string_view::npos;
    capital_y_diaeresis_ = text.find("\u0178") != std::string_view::npos;
    capital_sharp_s_ = text.find("\u1e9e") != std::string_view::npos;
  }

  bool handles(std::string_view form) const {
    for (std::size_t i = 0; i < form.size();) {
      const auto b = static_cast<unsigned char>(form[i]);
      if (b < 0x80) {
        const char c = static_cast<char>(b | 0x20);
        if ((c == 'k' && kelvin_) || (c == 's' && long_s_)) return false;
        ++i;
        continue;
      }
      if (b != 0xC3 || i + 1 >= form.size()) return false;
      const auto c = static_cast<unsigned char>(form[i + 1]);
      if ((c == 0x85 || c == 0xA5) && angstrom_) return false;
      if (c == 0xBF && capital_y_diaeresis_) return false;
      if (c == 0x9F && capital_sharp_s_) return false;
      i += 2;
    }
    return true;
  }

  using Occurrences = std::vector<std::pair<std::size_t, std::size_t>>;

  // find_all of every form, in one walk over the text: a form that begins
  // with a word character can only match where a word begins. The lowered
  // forms are sorted; at a word start, every form that the text there
  // begins with is a prefix of the greatest form not above the text (any
  // string between a prefix of the text and the text starts with that
  // prefix), so the candidates are that form and the chain of forms that
  // are prefixes of it. A binary search and a walk up that chain per word,
  // however many names share a first word ("Madame ...", "Dr ...").
  std::vector<Occurrences> find_all_of(std::span<const std::string_view> forms) const {
    std::vector<Occurrences> found(forms.size());
    struct Needle {
      std::string lowered;
      std::vector<std::size_t> forms;  // forms with this lowered text
      std::size_t parent = SIZE_MAX;   // the longest needle that is a proper prefix of this one
    };
    std::vector<Needle> needles;
    {
      std::vector<std::pair<std::string, std::size_t>> sorted;
      for (std::size_t i = 0; i < forms.size(); ++i) {
        if (word_run_end(forms[i], 0) == 0) {
          found[i] = find_all(forms[i]);
          continue;
        }
        sorted.emplace_back(lowered(forms[i]), i);
      }
      if (sorted.empty()) return found;
      std::sort(sorted.begin(), sorted.end());
      std::vector<std::size_t> chain;  // needles that are prefixes of the last one
      for (auto& [text, form] : sorted) {
        if (!needles.empty() && needles.back().lowered == text) {
          needles.back().forms.push_back(form);
          continue;
        }
        while (!chain.empty() && !text.starts_with(needles[chain.back()].lowered)) chain.pop_back();
        needles.push_back({std::move(text), {form}, chain.empty() ? SIZE_MAX : chain.back()});
        chain.push_back(needles.size() - 1);
      }
    }

    std::vector<Occurrences> hits(forms.size());
    const std::string_view lowered_text(lowered_);
    for (std::size_t p = 0; p < text_.size();) {
      const std::size_t end = word_run_end(text_, p);
      if (end == p) {
        p += text::decode_utf8(text_, p).size;
        continue;
      }
      const std::string_view rest = lowered_text.substr(p);
      const auto above = std::upper_bound(needles.begin(), needles.end(), rest,
                                          [](std::string_view r, const Needle& n) { return r < n.lowered; });
      if (above != needles.begin()) {
        const std::size_t greatest = static_cast<std::size_t>(above - needles.begin()) - 1;
        const std::string& top = needles[greatest].lowered;
        const std::size_t common = static_cast<std::size_t>(
            std::mismatch(top.begin(), top.end(), rest.begin(), rest.end()).first - top.begin());
        for (std::size_t n = greatest; n != SIZE_MAX; n = needles[n].parent) {
          const std::size_t size = needles[n].lowered.size();
          if (size > common) continue;
          const std::size_t stop = p + size;
          const bool after = stop < text_.size() && is_word_cp(text::decode_utf8(text_, stop).cp);
          for (std::size_t i : needles[n].forms) {
            if (after != is_word_at_end(forms[i])) hits[i].emplace_back(p, stop);
          }
        }
      }
      p = end;
    }
    for (std::size_t i = 0; i < forms.size(); ++i) {
      std::size_t from = 0;
      for (const auto& [s, e] : hits[i]) {
        if (s < from) continue;
        found[i].emplace_back(s, e);
        from = e;
      }
    }
    return found;
  }

  // Successive non-overlapping whole-word occurrences, left to right.
  std::vector<std::pair<std::size_t, std::size_t>> find_all(std::string_view form) const {
    const std::string needle = lowered(form);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (needle.empty()) return out;
    const bool word_first = is_word_cp(text::decode_utf8(form, 0).cp);
    const bool word_last = is_word_at_end(form);
    std::size_t from = 0;
    while (true) {
      const std::size_t at = lowered_.find(needle, from);
      if (at == std::string::npos) break;
      const std::size_t end = at + needle.size();
      const bool before = at > 0 && is_word_cp(text::decode_utf8_before(text_, at).cp);
      const bool after = end < text_.size() && is_word_cp(text::decode_utf8(text_, end).cp);
      if (before != word_first && after != word_last && text::is_char_boundary(text_, at)) {
        out.emplace_back(at, end);
        from = end;
      } else {
        from = at + 1;
      }
    }
    return out;
  }

 private:
  static bool is_word_cp(char32_t cp) {
    if (cp < 0x80) {
      return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
    }
    return text::is_word_char(cp);
  }
  static bool is_word_at_end(std::string_view s) {
    return !s.empty() && is_word_cp(text::decode_utf8_before(s, s.size()).cp);
  }
  // End of the run of word characters starting at `p` (p itself when none).
  static std::size_t word_run_end(std::string_view s, std::size_t p) {
    while (p < s.size()) {
      const auto b = static_cast<unsigned char>(s[p]);
      if (b < 0x80) {
        if (!is_word_cp(b)) break;
        ++p;
        continue;
      }
      auto d = text::decode_utf8(s, p);
      if (!is_word_cp(d.cp)) break;
      p += d.size;
    }
    return p;
  }
  static std::string lowered(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) lower_at(out, i);
    return out;
  }
  static void lower_at(std::string& s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 'A' && b <= 'Z') {
      s[i] = static_cast<char>(b | 0x20);
    } else if (b == 0xC3 && i + 1 < s.size()) {
      const auto c = static_cast<unsigned char>(s[i + 1]);
      if (c >= 0x80 && c <= 0x9E && c != 0x97) s[i + 1] = static_cast<char>(c + 0x20);
    }
  }

  std::string_view text_;
  std::string lowered_;
  bool long_s_ = false, kelvin_ = false, angstrom_ = false, capital_y_diaeresis_ = false, capital_sharp_s_ = false;
};

// The same whole-word search for the forms PlainFormSearch cannot take
// (letters beyond Latin-1, or a text holding an outside case partner),
// comparing characters by their simple case folding, which is how the
// pattern engine matches them without case. The text is folded as it is
// compared, never copied. Only forms that begin with a word character.
class FoldedFormSearch {
 public:
  using Occurrences = std::vector<std::pair<std::size_t, std::size_t>>;

  explicit FoldedFormSearch(std::string_view text) : text_(text) {}

  static bool handles(std::string_view form) {
    return !form.empty() && text::is_word_char(text::decode_utf8(form, 0).cp);
  }

  std::vector<Occurrences> find_all_of(std::span<const std::string_view> forms) const {
    if (forms.empty()) return {};
    struct Needle {
      std::u32string folded;
      std::vector<std::size_t> forms;
      std::size_t parent = SIZE_MAX;
    };
    std::vector<Needle> needles;
    {
      std::vector<std::pair<std::u32string, std::size_t>> sorted;
      for (std::size_t i = 0; i < forms.size(); ++i) sorted.emplace_back(folded(forms[i]), i);
      std::sort(sorted.begin(), sorted.end());
      std::vector<std::size_t> chain;
      for (auto& [text, form] : sorted) {
        if (!needles.empty() && needles.back().folded == text) {
          needles.back().forms.push_back(form);
          continue;
        }
        while (!chain.empty() && !text.starts_with(needles[chain.back()].folded)) chain.pop_back();
        needles.push_back({std::move(text), {form}, chain.empty() ? SIZE_MAX : chain.back()});
        chain.push_back(needles.size() - 1);
      }
    }

    std::vector<Occurrences> hits(forms.size());
    std::vector<std::size_t> char_ends;  // byte end of each char the text shares with a needle
    for (std::size_t p = 0; p < text_.size();) {
      const auto first = text::decode_utf8(text_, p);
      if (!text::is_word_char(first.cp) || (p > 0 && text::is_word_char(text::decode_utf8_before(text_, p).cp))) {
        p += first.size;
        continue;
      }
      // The greatest needle not above the text here, by binary search.
      std::size_t lo = 0, hi = needles.size();
      while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compare(p, needles[mid].folded, nullptr) < 0) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      if (lo > 0) {
        const std::size_t greatest = lo - 1;
        char_ends.clear();
        compare(p, needles[greatest].folded, &char_ends);
        for (std::size_t n = greatest; n != SIZE_MAX; n = needles[n].parent) {
          const std::size_t size = needles[n].folded.size();
          if (size > char_ends.size()) continue;
          const std::size_t stop = char_ends[size - 1];
          const bool after = stop < text_.size() && text::is_word_char(text::decode_utf8(text_, stop).cp);
          for (std::size_t i : needles[n].forms) {
            const bool word_last = text::is_word_char(text::decode_utf8_before(forms[i], forms[i].size()).cp);
            if (after != word_last) hits[i].emplace_back(p, stop);
          }
        }
      }
      p += first.size;
    }
    std::vector<Occurrences> found(forms.size());
    for (std::size_t i = 0; i < forms.size(); ++i) {
      std::size_t from = 0;
      for (const auto& [s, e] : hits[i]) {
        if (s < from) continue;
        found[i].emplace_back(s, e);
        from = e;
      }
    }
    return found;
  }

 private:
  static std::u32string folded(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
      const auto d = text::decode_utf8(s, i);
      out.push_back(text::simple_case_fold(d.cp));
      i += d.size;
    }
    return out;
  }

  // The folded text from `p` against `needle`: negative when the text is
  // less, else non-negative (a needle the text starts with is not above
  // it). With `ends`, the byte end of every char the two share.
  int compare(std::size_t p, const std::u32string& needle, std::vector<std::size_t>* ends) const {
    std::size_t at = p;
    for (char32_t want : needle) {
      if (at >= text_.size()) return -1;
      const auto d = text::decode_utf8(text_, at);
      const char32_t have = text::simple_case_fold(d.cp);
      if (have != want) return have < want ? -1 : 1;
      at += d.size;
      if (ends) ends->push_back(at);
    }
    return 1;
  }

  std::string_view text_;
};

}  // namespace

std::vector<std::string> derive_name_variants(std::string_view name) {
  std::string_view rest = name;
  for (std::string_view h : kHonorifics) {
    if (ascii_iequal_prefix(rest, h) && text::is_char_boundary(rest, h.size())) {
      rest.remove_prefix(h.size());
      break;
    }
  }
  rest = text::trim_white_space(rest);
  const auto tokens = text::split_white_space(rest);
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

std::expected<void, text::RegexError> propagate_named_entities(std::string_view text,
                                                               std::vector<DetectedSpan>& spans) {
  const auto forms = collect_forms(text, spans);
  SpanIndex index(spans);
  spans.clear();
  if (!forms.empty()) {
    // The pattern engine is needed only for forms the plain search cannot take.
    std::optional<Subject> subject;
    const PlainFormSearch plain(text);
    std::vector<std::string_view> plain_forms;
    std::vector<std::size_t> plain_slot(forms.size(), SIZE_MAX);
    for (std::size_t i = 0; i < forms.size(); ++i) {
      if (!plain.handles(forms[i].form)) continue;
      plain_slot[i] = plain_forms.size();
      plain_forms.push_back(forms[i].form);
    }
    auto plain_found = plain.find_all_of(plain_forms);
    const FoldedFormSearch folded(text);
    std::vector<std::string_view> folded_forms;
    std::vector<std::size_t> folded_slot(forms.size(), SIZE_MAX);
    for (std::size_t i = 0; i < forms.size(); ++i) {
      if (plain_slot[i] != SIZE_MAX || !FoldedFormSearch::handles(forms[i].form)) continue;
      folded_slot[i] = folded_forms.size();
      folded_forms.push_back(forms[i].form);
    }
    auto folded_found = folded.find_all_of(folded_forms);
    for (std::size_t f = 0; f < forms.size(); ++f) {
      const PropagationForm& entry = forms[f];
      std::vector<std::pair<std::size_t, std::size_t>> occurrences;
      if (plain_slot[f] != SIZE_MAX) {
        occurrences = std::move(plain_found[plain_slot[f]]);
      } else if (folded_slot[f] != SIZE_MAX) {
        occurrences = std::move(folded_found[folded_slot[f]]);
      } else {
        auto re = Regex::compile("(?i)\\b" + text::escape_literal(entry.form) + "\\b");
        if (!re) continue;
        if (!subject) subject.emplace(text);
        auto matches = re->find_all(*subject);
        if (!matches) {
          spans = index.take();
          return std::unexpected(std::move(matches.error()));
        }
        for (const text::Match& m : *matches) occurrences.emplace_back(m.start(), m.end());
      }
      for (const auto& [ms, me] : occurrences) {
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
