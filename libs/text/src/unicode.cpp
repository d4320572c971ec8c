#include "quorvel/text/unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "quorvel/base/panic.hpp"
#include "quorvel/text/utf8.hpp"

namespace quorvel::text {
namespace {

bool is_ascii(std::string_view text) noexcept {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

icu::UnicodeString from_utf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

enum class Form { C, D, KC, KD };

const icu::Normalizer2& normalizer(Form form) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = nullptr;
  switch (form) {
    case Form::C: n = icu::Normalizer2::getNFCInstance(status); break;
    case Form::D: n = icu::Normalizer2::getNFDInstance(status); break;
    case Form::KC: n = icu::Normalizer2::getNFKCInstance(status); break;
    case Form::KD: n = icu::Normalizer2::getNFKDInstance(status); break;
  }
  if (U_FAILURE(status) || n == nullptr) panic("ICU normalisation data must be available");
  return *n;
}

icu::UnicodeString normalized(const icu::UnicodeString& s, Form form) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = normalizer(form).normalize(s, status);
  if (U_FAILURE(status)) panic("ICU normalisation must succeed");
  return out;
}

std::string normalize(std::string_view text, Form form) {
  if (is_ascii(text)) return std::string(text);  // ASCII is invariant under all four forms
  return to_utf8(normalized(from_utf8(text), form));
}

bool in_categories(char32_t cp, uint32_t mask) noexcept {
  if (cp > 0x10FFFF) return false;
  return (U_GET_GC_MASK(static_cast<UChar32>(cp)) & mask) != 0;
}

bool has_property(char32_t cp, UProperty property) noexcept {
  return cp <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(cp), property);
}

}  // namespace

namespace {

// The folding rule over the whole text at once: always right, but it costs a
// round trip through UTF-16 and two full passes of ICU.
std::string fold_whole(std::string_view text) {
  const icu::UnicodeString decomposed = normalized(from_utf8(text), Form::D);
  icu::UnicodeString kept;
  kept.getBuffer(decomposed.length());
  kept.releaseBuffer(0);
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 cp = decomposed.char32At(i);
    if (!is_mark(static_cast<char32_t>(cp))) kept.append(cp);
    i += U16_LENGTH(cp);
  }
  // Lower-casing the whole text at once lets ICU apply the final-sigma rule.
  kept.toLower(icu::Locale::getRoot());
  return to_utf8(kept);
}

constexpr UChar32 kCapitalSigma = 0x03A3;

// One character folded on its own, appended to `out`. That equals its part
// of the whole-text fold when nothing ties it to its neighbours: its
// decomposition reorders only marks (which are dropped anyway) and its
// lower case does not depend on context (only the capital sigma does, in
// the root locale). False, with nothing appended, when that does not hold.
bool fold_alone(UChar32 cp, std::string& out) {
  if (cp == kCapitalSigma) return false;
  icu::UnicodeString decomposed;
  if (!normalizer(Form::D).getDecomposition(cp, decomposed)) decomposed.setTo(cp);
  icu::UnicodeString kept;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    i += U16_LENGTH(c);
    const bool mark = is_mark(static_cast<char32_t>(c));
    if (c == kCapitalSigma || (!mark && u_getCombiningClass(c) != 0)) return false;
    if (!mark) kept.append(c);
  }
  kept.toLower(icu::Locale::getRoot());
  kept.toUTF8String(out);
  return true;
}

// The folds of the Basic Multilingual Plane, worked out 256 characters at a
// time when a text first needs one of them, then kept for the process:
// European text keeps hitting the same few blocks (Latin-1, Latin Extended,
// General Punctuation).
class BmpFolds {
 public:
  // Null when the character cannot be folded on its own.
  [[nodiscard]] const std::string_view* fold(UChar32 cp) {
    const Block& block = block_of(static_cast<std::size_t>(cp) >> 8);
    const std::size_t i = static_cast<std::size_t>(cp) & 0xFF;
    return block.alone[i] ? &block.folds[i] : nullptr;
  }

 private:
  struct Block {
    std::string text;                         // the folds, one after the other
    std::array<std::string_view, 256> folds;  // into `text`
    std::array<bool, 256> alone{};

    explicit Block(std::size_t index) {
      std::array<std::size_t, 257> begin{};
      for (std::size_t i = 0; i < 256; ++i) {
        begin[i] = text.size();
        const auto cp = static_cast<UChar32>((index << 8) | i);
        alone[i] = !U_IS_SURROGATE(cp) && fold_alone(cp, text);
      }
      begin[256] = text.size();
      for (std::size_t i = 0; i < 256; ++i) folds[i] = std::string_view(text).substr(begin[i], begin[i + 1] - begin[i]);
    }
  };

  const Block& block_of(std::size_t index) {
    const Block* block = blocks_[index].load(std::memory_order_acquire);
    if (block != nullptr) return *block;
    auto made = std::make_unique<Block>(index);
    const Block* expected = nullptr;
    // Two threads may make the same block; the first one kept wins.
    if (blocks_[index].compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return *made.release();
    return *expected;
  }

  // Kept until the process ends (reachable from here, so no leak).
  std::array<std::atomic<const Block*>, 256> blocks_{};
};

BmpFolds& bmp_folds() {
  static BmpFolds folds;
  return folds;
}

}  // namespace

// Character by character: ASCII is only lower-cased, other characters take
// their fold on their own (cached for the Basic Multilingual Plane), which
// gives exactly the whole-text result (see fold_alone). Text that is not
// valid UTF-8 or holds a character whose fold depends on its neighbours (a
// capital sigma) takes the whole-text path.
std::string fold_ascii(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  if (!is_valid_utf8(text)) return fold_whole(text);
  BmpFolds& bmp = bmp_folds();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b));
      ++i;
      continue;
    }
    const Decoded d = decode_utf8(text, i);
    const auto cp = static_cast<UChar32>(d.cp);
    if (cp <= 0xFFFF) {
      const std::string_view* folded = bmp.fold(cp);
      if (folded == nullptr) return fold_whole(text);
      out.append(*folded);
    } else if (!fold_alone(cp, out)) {
      return fold_whole(text);
    }
    i += d.size;
  }
  return out;
}

namespace detail {
std::string fold_ascii_whole_text(std::string_view text) { return fold_whole(text); }
}  // namespace detail

std::string to_lower(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  icu::UnicodeString s = from_utf8(text);
  s.toLower(icu::Locale::getRoot());
  return to_utf8(s);
}

std::string to_upper(std::string_view text) {
  if (is_ascii(text)) return ascii_upper(text);
  icu::UnicodeString s = from_utf8(text);
  s.toUpper(icu::Locale::getRoot());
  return to_utf8(s);
}

std::string nfc(std::string_view text) { return normalize(text, Form::C); }
std::string nfd(std::string_view text) { return normalize(text, Form::D); }
std::string nfkc(std::string_view text) { return normalize(text, Form::KC); }
std::string nfkd(std::string_view text) { return normalize(text, Form::KD); }

bool is_alphabetic(char32_t cp) noexcept { return has_property(cp, UCHAR_ALPHABETIC); }
bool is_white_space(char32_t cp) noexcept { return has_property(cp, UCHAR_WHITE_SPACE); }
bool is_numeric(char32_t cp) noexcept { return in_categories(cp, U_GC_N_MASK); }
bool is_decimal_digit(char32_t cp) noexcept { return in_categories(cp, U_GC_ND_MASK); }
bool is_uppercase(char32_t cp) noexcept { return has_property(cp, UCHAR_UPPERCASE); }
bool is_lowercase(char32_t cp) noexcept { return has_property(cp, UCHAR_LOWERCASE); }
bool is_mark(char32_t cp) noexcept { return in_categories(cp, U_GC_M_MASK); }
bool is_punctuation(char32_t cp) noexcept { return in_categories(cp, U_GC_P_MASK); }
bool is_control(char32_t cp) noexcept { return in_categories(cp, U_GC_CC_MASK); }

bool is_word_char(char32_t cp) noexcept {
  if (cp == 0x200C || cp == 0x200D) return true;
  return is_alphabetic(cp) || in_categories(cp, U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK);
}

char32_t simple_case_fold(char32_t cp) noexcept {
  return cp > 0x10FFFF ? cp : static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

char32_t simple_lower(char32_t cp) noexcept {
  return cp > 0x10FFFF ? cp : static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp)));
}

char32_t simple_upper(char32_t cp) noexcept {
  return cp > 0x10FFFF ? cp : static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp)));
}

std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  if (text.empty()) {
    out.push_back(0);
    return out;
  }
  // Creating a break iterator loads rules and costs far more than one walk:
  // keep one per thread.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) panic("ICU grapheme break rules must be available");
    return it;
  }();

  // A UTF-8 UText reports native (byte) offsets directly.
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) panic("ICU must open a UTF-8 text");
  struct UTextClose {
    void operator()(UText* t) const noexcept { utext_close(t); }
  };
  std::unique_ptr<UText, UTextClose> owner(utext);
  iterator->setText(utext, status);
  if (U_FAILURE(status)) panic("ICU must accept a UTF-8 text");
  for (int32_t b = iterator->first(); b != icu::BreakIterator::DONE; b = iterator->next())
    out.push_back(static_cast<std::size_t>(b));
  // Detach the iterator from the text before the text goes away.
  iterator->setText(icu::UnicodeString());
  return out;
}

std::size_t grapheme_count(std::string_view text) { return grapheme_boundaries(text).size() - 1; }

}  // namespace quorvel::text
