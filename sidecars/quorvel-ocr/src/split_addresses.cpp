/*
 * Decides from pixel gaps whether a word ending in a full stop belongs to the address after it,
 * and merges such pairs in place. The line's usual gap is measured once, before any merge, so
 * earlier joins do not shift the bound.
 */
#include "split_addresses.hpp"

#include <algorithm>
#include <cstddef>

namespace quorvel_ocr {
namespace {

// Negative when the boxes overlap, which always falls within the bound.
int gap_between(const LineWord& a, const LineWord& b) { return b.box.left - a.box.right; }

bool ends_with_stop(const LineWord& w) { return !w.text.empty() && w.text.back() == '.'; }

// The middle of the line's word gaps after words not ending in a full stop
// (0 when there is none).
double usual_word_gap(const std::vector<LineWord>& line) {
  std::vector<int> gaps;
  for (std::size_t i = 0; i + 1 < line.size(); ++i)
    if (!ends_with_stop(line[i])) gaps.push_back(gap_between(line[i], line[i + 1]));
  if (gaps.empty()) return 0;
  // With an even count this is the upper middle: 10, 12, 14, 40 gives 14.
  const auto mid = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
  std::nth_element(gaps.begin(), mid, gaps.end());
  return std::max(*mid, 0);
}

bool is_pair(const LineWord& a, const LineWord& b) {
  return ends_with_stop(a) && b.text.find('@') != std::string::npos && b.box.left >= a.box.left;
}

}  // namespace

void join_split_addresses(std::vector<LineWord>& line) {
  if (line.size() < 2) return;
  const double word_gap = usual_word_gap(line);

  // Right to left, so that a chain ends as one word.
  for (std::size_t i = line.size() - 1; i-- > 0;) {
    // For "jan." "de." "smet@...", the last two merge first; the result contains "@", so "jan."
    // then joins it too.
    LineWord& a = line[i];
    LineWord& b = line[i + 1];
    if (!is_pair(a, b)) continue;
    const int height = std::max(a.box.bottom - a.box.top, b.box.bottom - b.box.top);
    // With height 30 and a usual gap of 12 the bound is max(9.6, 6): a gap of 9 joins, one of 10
    // does not.
    const double bound = std::max(kJoinGapPerHeight * height, kJoinGapPerWordGap * word_gap);
    if (gap_between(a, b) > bound) continue;
    a.text += b.text;
    a.box.left = std::min(a.box.left, b.box.left);
    a.box.top = std::min(a.box.top, b.box.top);
    a.box.right = std::max(a.box.right, b.box.right);
    a.box.bottom = std::max(a.box.bottom, b.box.bottom);
    a.confidence = std::min(a.confidence, b.confidence);
    line.erase(line.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
}

}  // namespace quorvel_ocr
