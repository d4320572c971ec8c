// Reading order of recognised lines: top to bottom, and left to right for
// lines whose bottom edges lie within the row tolerance of each other.
//
// That rule is not a strict weak order (a ~ b and b ~ c do not give a ~ c),
// so std::sort and std::stable_sort may not be given it; a plain merge sort
// is well defined for any comparator and keeps equal lines in input order.
#pragma once

#include <cstddef>
#include <vector>

namespace quorvel_ocr {

inline constexpr double kRowTolerance = 0.015;

// Normalised box, origin bottom-left, y growing upwards.
struct LineBox {
  double min_x = 0;
  double min_y = 0;
};

inline bool comes_before(const LineBox& a, const LineBox& b) {
  const double dy = a.min_y - b.min_y;
  if (dy > kRowTolerance || dy < -kRowTolerance) return a.min_y > b.min_y;
  return a.min_x < b.min_x;
}

// Stable merge sort of `items` by `before(a, b)` ("a must come first").
template <class T, class Before>
void merge_sort(std::vector<T>& items, Before before) {
  const std::size_t n = items.size();
  if (n < 2) return;
  std::vector<T> scratch;
  scratch.reserve(n);
  for (std::size_t width = 1; width < n; width *= 2) {
    scratch.clear();
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid;
      while (i < mid && j < hi) {
        // Take from the right run only when it must come first: stability.
        if (before(items[j], items[i])) scratch.push_back(std::move(items[j++]));
        else scratch.push_back(std::move(items[i++]));
      }
      while (i < mid) scratch.push_back(std::move(items[i++]));
      while (j < hi) scratch.push_back(std::move(items[j++]));
    }
    for (std::size_t k = 0; k < n; ++k) items[k] = std::move(scratch[k]);
  }
}

}  // namespace quorvel_ocr
