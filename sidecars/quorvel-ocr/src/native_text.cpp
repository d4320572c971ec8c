/*
 * Trims and measures UTF-8 text by ICU's Unicode properties, so a no-break space counts as white
 * space just as a blank does. Both functions judge white space by the same property.
 */
#include "native_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace quorvel_ocr {

std::string trim_white_space(std::string_view text) {
  const auto n = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < n) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(text.data(), next, n, c);
    // A negative c marks ill-formed UTF-8; it stops the trimming, so such bytes are kept.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = n;
  // Text of nothing but white space leaves begin at n, so this loop is skipped and the result is
  // empty.
  while (end > begin) {
    int32_t prev = end;
    UChar32 c = 0;
    U8_PREV(text.data(), 0, prev, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = prev;
  }
  return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::int64_t count_visible_characters(std::string_view text) {
  const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !clusters) {
    // No break data: count characters instead of clusters.
    std::int64_t count = 0;
    // Steps by code point, so a surrogate pair counts once.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
      if (!u_isUWhiteSpace(s.char32At(i))) ++count;
    }
    return count;
  }
  clusters->setText(s);
  std::int64_t count = 0;
  // Each pair of neighbouring boundaries encloses one cluster: "e" with a combining accent has
  // boundaries 0 and 2 and counts once. Empty text gives DONE at once, hence 0.
  for (int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
       start = end, end = clusters->next()) {
    if (!u_isUWhiteSpace(s.char32At(start))) ++count;
  }
  return count;
}

}  // namespace quorvel_ocr
