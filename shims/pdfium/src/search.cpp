// Search over a text page's characters, case-insensitive and not limited to
// whole words (Poppler's own search reports no character positions). A blank
// in the needle matches any run of white space, so a term split over two
// lines is still found.
#include "shim.hpp"

#include <glib.h>

#include <algorithm>

namespace {

// Finds a term in the characters of a text page and turns character ranges into rectangles. A
// search handle holds the folded term and the position to go on from, and each FindNext call moves
// it past the match it reports. Rectangles are stored on the text page by CountRects and read from
// there by GetRect, so the count must come first. The handle does not own its text page, which
// must outlive it.
bool is_space(char32_t c) { return g_unichar_isspace(static_cast<gunichar>(c)) || c == 0x00A0 || c == 0x202F; }
// Maps one character to one character, so folding never shifts the positions reported to the
// caller.
char32_t fold(char32_t c) { return static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c))); }

// Characters matched from `start`, or 0 when the needle does not match there.
int match_at(const qpdfium_textpage& text, const std::vector<char32_t>& needle, std::size_t start) {
  std::size_t t = start, n = 0;
  while (n < needle.size()) {
    if (t >= text.chars.size()) return 0;
    if (is_space(needle[n])) {
      // A blank in the needle needs at least one white space character in the text: "a b" does not
      // match "ab".
      if (!is_space(text.chars[t])) return 0;
      while (n < needle.size() && is_space(needle[n])) ++n;
      while (t < text.chars.size() && is_space(text.chars[t])) ++t;
      continue;
    }
    // Only the text is folded here, since FindStart has already folded the needle.
    if (fold(text.chars[t]) != needle[n]) return 0;
    ++t;
    ++n;
  }
  // Counts text characters, so it can exceed the needle's length: "a b" found as a, space, line
  // break, b gives 4.
  return static_cast<int>(t - start);
}

}  // namespace

extern "C" {

QPDFIUM_EXPORT FPDF_SCHHANDLE FPDFText_FindStart(FPDF_TEXTPAGE text_page, FPDF_WIDESTRING findwhat, unsigned long,
                                                 int start_index) {
  return qpdfium::guarded<FPDF_SCHHANDLE>(nullptr, [&]() -> FPDF_SCHHANDLE {
    if (!text_page || !findwhat || qpdfium::fault("FPDFText_FindStart")) return nullptr;
    auto search = std::make_unique<qpdfium_search>();
    search->text = text_page;
    for (const unsigned short* p = findwhat; *p; ++p) {
      char32_t c = *p;
      if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        // Joins a UTF-16 surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // A surrogate without its partner is kept as it stands.
        c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
        ++p;
      }
      search->needle.push_back(fold(c));
    }
    // Blanks at either end would only shift the match.
    while (!search->needle.empty() && is_space(search->needle.back())) search->needle.pop_back();
    auto first = std::find_if(search->needle.begin(), search->needle.end(), [](char32_t c) { return !is_space(c); });
    // A term made only of blanks ends up empty here, and FindNext then reports no match.
    search->needle.erase(search->needle.begin(), first);
    search->next = std::max(0, start_index);
    return search.release();
  });
}

// Matches do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1. After a failed call the
// index and count still describe the previous match.
QPDFIUM_EXPORT FPDF_BOOL FPDFText_FindNext(FPDF_SCHHANDLE handle) {
  return qpdfium::guarded(0, [&] {
    if (!handle || handle->needle.empty()) return 0;
    const auto& chars = handle->text->chars;
    for (std::size_t i = static_cast<std::size_t>(handle->next); i < chars.size(); ++i) {
      const int count = match_at(*handle->text, handle->needle, i);
      if (count > 0) {
        handle->index = static_cast<int>(i);
        handle->count = count;
        handle->next = static_cast<int>(i) + count;
        return 1;
      }
    }
    // Parks the search at the end, so further calls return 0 without scanning again.
    handle->next = static_cast<int>(chars.size());
    return 0;
  });
}

QPDFIUM_EXPORT int FPDFText_GetSchResultIndex(FPDF_SCHHANDLE handle) { return handle ? handle->index : -1; }
QPDFIUM_EXPORT int FPDFText_GetSchCount(FPDF_SCHHANDLE handle) { return handle ? handle->count : 0; }
QPDFIUM_EXPORT void FPDFText_FindClose(FPDF_SCHHANDLE handle) { delete handle; }

// One rectangle per run of boxed characters on one line; white space adds
// no area of its own.
QPDFIUM_EXPORT int FPDFText_CountRects(FPDF_TEXTPAGE text_page, int start_index, int count) {
  return qpdfium::guarded(0, [&] {
    if (!text_page) return 0;
    // Each call replaces the earlier rectangles, so indexes from a previous count no longer apply.
    text_page->rects.clear();
    const auto size = static_cast<long long>(text_page->chars.size());
    const long long begin = std::clamp<long long>(start_index, 0, size);
    // A negative count means up to the end of the text. The sum is done in long long, so a large
    // count cannot overflow before it is clamped.
    const long long end = count < 0 ? size : std::clamp<long long>(begin + count, begin, size);
    for (long long i = begin; i < end; ++i) {
      const auto& box = text_page->boxes[static_cast<std::size_t>(i)];
      // Some characters have no box; they are skipped and do not end the current run.
      if (!box || is_space(text_page->chars[static_cast<std::size_t>(i)])) continue;
      if (!text_page->rects.empty()) {
        qpdfium::Rect& last = text_page->rects.back();
        const double overlap = std::min(last.top, box->top) - std::max(last.bottom, box->bottom);
        const double height = std::min(last.top - last.bottom, box->top - box->bottom);
        // Same line means sharing more than half of the smaller height. A run from 100 to 110 and
        // a box from 103 to 113 share 7 of 10 and merge; a box from 88 to 98 shares nothing and
        // starts a new rectangle. A box that begins clearly left of the run also starts a new one,
        // and 0.5 allows for small backward steps.
        if (overlap > 0.5 * height && box->left >= last.left - 0.5) {
          last.left = std::min(last.left, box->left);
          last.right = std::max(last.right, box->right);
          last.bottom = std::min(last.bottom, box->bottom);
          last.top = std::max(last.top, box->top);
          continue;
        }
      }
      text_page->rects.push_back(*box);
    }
    return static_cast<int>(text_page->rects.size());
  });
}

QPDFIUM_EXPORT FPDF_BOOL FPDFText_GetRect(FPDF_TEXTPAGE text_page, int rect_index, double* left, double* top,
                                          double* right, double* bottom) {
  // An index is valid only against the latest count; on failure the outputs are left alone.
  if (!text_page || !left || !top || !right || !bottom || rect_index < 0 ||
      static_cast<std::size_t>(rect_index) >= text_page->rects.size()) {
    return false;
  }
  const auto& r = text_page->rects[static_cast<std::size_t>(rect_index)];
  *left = r.left;
  *top = r.top;
  *right = r.right;
  *bottom = r.bottom;
  return true;
}

}  // extern "C"
