/*
 * Edits a text while remembering which bytes of the original each part came from. Next to the
 * normalized bytes runs align_, with one original range per byte, and the two must always be
 * changed together. Most edits are written as a list of output chars with a change count and
 * applied by transform_range; replace rebuilds both arrays itself. Splitting takes a match list
 * that covers the text in order, from the finders at the end, and cuts slices that still point
 * into the original.
 */
#include "normalized_string.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>

namespace quorvel::tokenizer::detail {

std::size_t utf8_len(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

void append_char(std::string& out, char32_t c) { text::append_utf8(out, c); }

std::vector<char32_t> chars_of(std::string_view s) {
  std::vector<char32_t> out;
  // The byte count is an upper bound on the number of chars.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto d = text::decode_utf8(s, i);
    out.push_back(d.cp);
    i += d.size;
  }
  return out;
}

namespace {

constexpr std::size_t kMaxGrowthFactor = 64;
constexpr std::size_t kMinGrowthBytes = 4096;  // a prefix on a one-letter piece
constexpr std::size_t kMaxGrowthBytes = std::size_t{16} << 20;

// Up to 65 bytes the 4096-byte floor applies, so 1 byte may grow to 4097. 1000 bytes may grow to
// 64000, and larger texts gain at most 16 MiB.
std::size_t growth_limit_of(std::size_t size) {
  return size + std::min(std::max(size * (kMaxGrowthFactor - 1), kMinGrowthBytes), kMaxGrowthBytes);
}

}  // namespace

// Each byte of a char maps to the whole char. With shift 10, "é!" gives (10,12) for both bytes of
// "é" and (12,13) for "!".
NormalizedString::NormalizedString(std::string_view text, std::size_t shift)
    : normalized_(text), shift_(shift), growth_limit_(growth_limit_of(text.size())) {
  align_.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto d = text::decode_utf8(text, i);
    for (std::size_t k = 0; k < d.size; ++k) align_.emplace_back(shift + i, shift + i + d.size);
    i += d.size;
  }
}

// Maps a byte range of the normalized text to the original: the start of its first byte's range to
// the end of its last byte's. An empty range has no last byte, so it is answered from shift_.
// Inverted or overlong ranges give nullopt.
std::optional<Offsets> NormalizedString::convert_offsets(Offsets r) const {
  if (r.first == r.second) return Offsets{shift_ + r.first, shift_ + r.second};
  if (r.first > r.second || r.second > align_.size()) return std::nullopt;
  return Offsets{align_[r.first].first, align_[r.second - 1].second};
}

void NormalizedString::transform(const std::vector<CharChange>& dest, std::size_t initial_offset) {
  transform_range(0, normalized_.size(), dest, initial_offset);
}

// `start` and `end` must lie on char boundaries. A change of 0 replaces one old char, a positive
// one inserts without consuming, and -n replaces one and deletes the n after it. Dropping "b" from
// "abc" is {a,-1}, {c,0}. initial_offset old chars are dropped first.
void NormalizedString::transform_range(std::size_t start, std::size_t end,
                                       const std::vector<CharChange>& dest,
                                       std::size_t initial_offset) {
  // This view points into normalized_, which therefore stays untouched until the new bytes are
  // complete.
  std::string_view old(normalized_.data() + start, end - start);
  std::size_t pos = 0;  // next unconsumed old char, relative to start
  auto take_char = [&]() -> std::size_t {
    if (pos >= old.size()) return 0;
    auto d = text::decode_utf8(old, pos);
    pos += d.size;
    return d.size;
  };
  for (std::size_t i = 0; i < initial_offset; ++i) take_char();

  std::string out;
  out.reserve(old.size());
  std::vector<Offsets> out_align;
  out_align.reserve(old.size());
  for (const auto& [c, change] : dest) {
    std::size_t idx = start + pos;
    Offsets a;
    if (change > 0) {
      // An insertion borrows the range of the byte just before it, or an empty range at shift_
      // when nothing precedes it.
      a = idx < 1 ? Offsets{shift_, shift_} : align_[std::min(idx, align_.size()) - 1];
    } else if (idx < align_.size()) {
      // Must be read before take_char moves on to the next old char.
      a = align_[idx];
    } else {
      // Past the end of the text, the char gets an empty range at the end of the original.
      a = align_.empty() ? Offsets{shift_, shift_} : Offsets{align_.back().second, align_.back().second};
    }
    if (change <= 0) take_char();
    for (long k = 0; k < -change; ++k) take_char();
    std::size_t before = out.size();
    append_char(out, c);
    // One entry per output byte keeps align_ as long as normalized_.
    out_align.insert(out_align.end(), out.size() - before, a);
  }
  normalized_.replace(start, end - start, out);
  align_.erase(align_.begin() + static_cast<std::ptrdiff_t>(start),
               align_.begin() + static_cast<std::ptrdiff_t>(end));
  align_.insert(align_.begin() + static_cast<std::ptrdiff_t>(start), out_align.begin(),
                out_align.end());
}

// The new text and the old first char all share that char's range. Prepending "▁" to "Hi" gives
// {▁,0}, {H,1}: both map to (0,1), while "i" keeps (1,2). An empty text stays empty.
void NormalizedString::prepend(std::string_view s) {
  if (normalized_.empty()) return;
  auto first = text::decode_utf8(normalized_, 0);
  std::vector<CharChange> dest;
  bool is_first = true;
  for (char32_t c : chars_of(s)) {
    dest.push_back({c, is_first ? 0L : 1L});
    is_first = false;
  }
  dest.push_back({first.cp, 1});
  transform_range(0, first.size, dest, 0);
}

// The list must include the unmatched ranges, since kept text is copied from them. On false the
// text is unchanged; without matches it returns true at once.
bool NormalizedString::replace(const MatchList& matches, std::string_view content) {
  std::size_t count = 0, removed = 0;
  for (const auto& [range, is_match] : matches) {
    if (!is_match) continue;
    ++count;
    removed += range.second - range.first;
  }
  if (count == 0) return true;
  // The size of the result, computed without overflow.
  const std::size_t kept = normalized_.size() - removed;
  // Dividing the room left avoids overflow in count * content.size(), and the min keeps the
  // subtraction from wrapping. With a limit of 4097, 1 byte kept and 3-byte content, up to 1365
  // matches pass.
  if (!content.empty() && count > (growth_limit_ - std::min(kept, growth_limit_)) / content.size()) return false;
  if (!fits_growth_limit(kept + count * content.size())) return false;
  auto content_chars = chars_of(content);
  std::string out;
  std::vector<Offsets> out_align;
  out.reserve(normalized_.size());
  out_align.reserve(normalized_.size());
  for (const auto& [range, is_match] : matches) {
    if (!is_match) {
      out.append(normalized_, range.first, range.second - range.first);
      out_align.insert(out_align.end(), align_.begin() + static_cast<std::ptrdiff_t>(range.first),
                       align_.begin() + static_cast<std::ptrdiff_t>(range.second));
      continue;
    }
    // Every content char is an insertion placed after the removed match.
    Offsets a = range.second < 1 ? Offsets{shift_, shift_} : align_[range.second - 1];
    for (char32_t c : content_chars) {
      std::size_t before = out.size();
      append_char(out, c);
      out_align.insert(out_align.end(), out.size() - before, a);
    }
  }
  normalized_ = std::move(out);
  align_ = std::move(out_align);
  return true;
}

// A kept char is held back until the number of dropped chars after it is known. Dropping "x" from
// "xaxxb" gives removed_start 1, then {a,-2}, {b,0}. If nothing is kept, the list is empty and so
// is the result.
void NormalizedString::filter(const std::function<bool(char32_t)>& keep) {
  std::vector<CharChange> dest;
  long removed = 0;
  std::size_t removed_start = 0;
  std::optional<char32_t> last;
  for (char32_t c : chars_of(normalized_)) {
    if (keep(c)) {
      if (last) {
        dest.push_back({*last, -removed});
      } else {
        removed_start = static_cast<std::size_t>(removed);
      }
      last = c;
      removed = 0;
    } else {
      ++removed;
    }
  }
  if (last) dest.push_back({*last, -removed});
  transform(dest, removed_start);
}

// The new char may take a different number of bytes; they all get the old char's range.
void NormalizedString::map(const std::function<char32_t(char32_t)>& f) {
  std::vector<CharChange> dest;
  for (char32_t c : chars_of(normalized_)) dest.push_back({f(c), 0});
  transform(dest, 0);
}

void NormalizedString::lowercase() {
  bool ascii = std::none_of(normalized_.begin(), normalized_.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
  if (ascii) {
    // Same length, same alignment: lower in place.
    for (char& ch : normalized_)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return;
  }
  std::vector<CharChange> dest;
  std::string one;
  for (char32_t c : chars_of(normalized_)) {
    if (c < 0x80) {
      dest.push_back({c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c, 0});
      continue;
    }
    // Full mapping of the char alone: no context rules, like char::to_lowercase.
    one.clear();
    append_char(one, c);
    bool first = true;
    for (char32_t lc : chars_of(text::to_lower(one))) {
      // If one char lowers to several, the first replaces it and the rest are insertions, so they
      // all share its range.
      dest.push_back({lc, first ? 0L : 1L});
      first = false;
    }
  }
  transform(dest, 0);
}

void NormalizedString::strip(bool left, bool right) {
  auto cs = chars_of(normalized_);
  std::size_t leading = 0, trailing = 0;
  if (left)
    while (leading < cs.size() && text::is_white_space(cs[leading])) ++leading;
  // Counting only what `leading` left over keeps an all-space text from being counted twice: "  "
  // gives leading 2 and trailing 0.
  if (right)
    while (trailing < cs.size() - leading && text::is_white_space(cs[cs.size() - 1 - trailing]))
      ++trailing;
  if (leading == 0 && trailing == 0) return;
  std::vector<CharChange> dest;
  for (std::size_t i = leading; i + trailing < cs.size(); ++i) dest.push_back({cs[i], 0});
  // Trailing chars need no count, because transform replaces the whole text and they are not in
  // the list.
  transform(dest, leading);
}

// Offsets still refer to the original text, not to the parent's normalized bytes. The bounds must
// lie on char boundaries.
NormalizedString NormalizedString::slice(std::size_t start, std::size_t end) const {
  NormalizedString s;
  s.normalized_ = normalized_.substr(start, end - start);
  s.align_.assign(align_.begin() + static_cast<std::ptrdiff_t>(start),
                  align_.begin() + static_cast<std::ptrdiff_t>(end));
  s.shift_ = start < end ? align_[start].first : shift_ + start;
  // The growth limit starts afresh from the slice's own size.
  s.growth_limit_ = growth_limit_of(s.normalized_.size());
  return s;
}

// For "a--b" split on "-", Isolated gives a, -, -, b; Removed gives a, b; Contiguous gives a, --,
// b; MergedWithPrevious gives a-, -, b; MergedWithNext gives a, -, -b.
std::vector<NormalizedString> NormalizedString::split(MatchList matches,
                                                      SplitBehavior behavior) const {
  // (range, remove) pairs
  std::vector<std::pair<Offsets, bool>> pieces;
  switch (behavior) {
    case SplitBehavior::Isolated:
      for (auto& [r, m] : matches) pieces.push_back({r, false});
      break;
    case SplitBehavior::Removed:
      // The match flag serves directly as the remove flag.
      pieces = std::move(matches);
      break;
    case SplitBehavior::Contiguous: {
      bool previous = false;
      for (auto& [r, m] : matches) {
        if (m == previous && !pieces.empty()) {
          pieces.back().first.second = r.second;
        } else {
          pieces.push_back({r, false});
        }
        previous = m;
      }
      break;
    }
    case SplitBehavior::MergedWithPrevious: {
      bool previous = false;
      for (auto& [r, m] : matches) {
        // Only the first match of a run joins the text before it; later ones become their own
        // pieces.
        if (m && !previous && !pieces.empty()) {
          pieces.back().first.second = r.second;
        } else {
          pieces.push_back({r, false});
        }
        previous = m;
      }
      break;
    }
    case SplitBehavior::MergedWithNext: {
      bool previous = false;
      // Walking backwards lets a match join the piece that follows it; the reverse below restores
      // text order.
      for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        auto& [r, m] = *it;
        if (m && !previous && !pieces.empty()) {
          pieces.back().first.first = r.first;
        } else {
          pieces.push_back({r, false});
        }
        previous = m;
      }
      std::reverse(pieces.begin(), pieces.end());
      break;
    }
  }
  std::vector<NormalizedString> out;
  for (auto& [r, remove] : pieces) {
    if (remove || r.first == r.second) continue;
    out.push_back(slice(r.first, r.second));
  }
  return out;
}

// Neighbouring matched chars stay separate, while unmatched ones are joined into one range: "a b"
// split on spaces gives (0,1) false, (1,2) true, (2,3) false.
MatchList find_char_matches(std::string_view text, const std::function<bool(char32_t)>& pred) {
  if (text.empty()) return {{{0, 0}, false}};
  MatchList out;
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto d = text::decode_utf8(text, i);
    if (pred(d.cp)) {
      if (last < i) out.push_back({{last, i}, false});
      out.push_back({{i, i + d.size}, true});
      last = i + d.size;
    }
    i += d.size;
  }
  if (last < text.size()) out.push_back({{last, text.size()}, false});
  return out;
}

MatchList find_literal_matches(std::string_view text, std::string_view literal) {
  if (text.empty()) return {{{0, 0}, false}};
  MatchList out;
  std::size_t last = 0;
  // An empty literal would be found at the same place forever, so it counts as no match.
  if (!literal.empty()) {
    // The search resumes after the match, so matches never overlap: "aa" in "aaa" matches (0,2)
    // and leaves (2,3).
    for (std::size_t at = text.find(literal); at != std::string_view::npos;
         at = text.find(literal, at + literal.size())) {
      if (last < at) out.push_back({{last, at}, false});
      out.push_back({{at, at + literal.size()}, true});
      last = at + literal.size();
    }
  }
  if (last < text.size()) out.push_back({{last, text.size()}, false});
  return out;
}

// Swaps matched and unmatched ranges, so that split can treat the text between matches as the
// delimiter.
MatchList invert_matches(MatchList m) {
  for (auto& [r, is_match] : m) is_match = !is_match;
  return m;
}

}  // namespace quorvel::tokenizer::detail
