// A piece of text under normalisation that remembers, for every byte of its
// current form, which bytes of the original text it came from. Every edit is
// expressed as a list of (new char, change) pairs, the way the reference
// tokenizer library records them, so that offsets computed here agree with
// the ones the models were trained and evaluated with:
//   change == 0  the char replaces the next old char;
//   change  > 0  the char is inserted (it shares the alignment of the byte
//                before it);
//   change  < 0  the char replaces the next old char and -change further old
//                chars are dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::tokenizer::detail {

using Offsets = std::pair<std::size_t, std::size_t>;

struct CharChange {
  char32_t c;
  long change;
};

enum class SplitBehavior { Removed, Isolated, MergedWithPrevious, MergedWithNext, Contiguous };

// One match list over a text: consecutive ranges covering it, each flagged
// as a match of the pattern or not.
using MatchList = std::vector<std::pair<Offsets, bool>>;

class NormalizedString {
 public:
  NormalizedString() = default;
  // `text` starts at byte `shift` of the original input.
  NormalizedString(std::string_view text, std::size_t shift);

  const std::string& get() const { return normalized_; }
  bool empty() const { return normalized_.empty(); }
  // Normalisation may make a text at most 64 times as long as it was (or
  // 4 KiB longer, for short pieces) and never more than 16 MiB longer: each
  // byte also costs an alignment entry. A normalizer that would go past
  // this fails instead. A slice starts its own allowance.
  bool fits_growth_limit(std::size_t size) const { return size <= growth_limit_; }
  bool fits_growth_limit() const { return fits_growth_limit(normalized_.size()); }
  std::size_t original_shift() const { return shift_; }

  // The original byte range of a range of the current form (absolute).
  std::optional<Offsets> convert_offsets(Offsets normalized_range) const;

  void transform(const std::vector<CharChange>& dest, std::size_t initial_offset);
  void transform_range(std::size_t start, std::size_t end, const std::vector<CharChange>& dest,
                       std::size_t initial_offset);
  void prepend(std::string_view s);
  // Replaces every match by `content` (each match's chars removed, the
  // content's chars inserted after it). Returns false, changing nothing,
  // when the result would not fit the growth limit.
  [[nodiscard]] bool replace(const MatchList& matches, std::string_view content);
  void filter(const std::function<bool(char32_t)>& keep);
  void map(const std::function<char32_t(char32_t)>& f);
  void lowercase();
  void strip(bool left, bool right);

  // Cuts the string by a match list; empty pieces are dropped.
  std::vector<NormalizedString> split(MatchList matches, SplitBehavior behavior) const;
  NormalizedString slice(std::size_t start, std::size_t end) const;

 private:
  std::string normalized_;
  std::vector<Offsets> align_;  // per byte of normalized_, absolute original range
  std::size_t shift_ = 0;
  std::size_t growth_limit_ = 0;
};

std::vector<char32_t> chars_of(std::string_view s);
void append_char(std::string& out, char32_t c);
std::size_t utf8_len(char32_t c);

// Match lists over `text`.
MatchList find_char_matches(std::string_view text, const std::function<bool(char32_t)>& pred);
MatchList find_literal_matches(std::string_view text, std::string_view literal);
MatchList invert_matches(MatchList m);

}  // namespace quorvel::tokenizer::detail
