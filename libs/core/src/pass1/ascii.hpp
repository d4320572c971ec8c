// ASCII character tests and the digit readings that the check-digit
// functions share. Identifiers are checked on their ASCII digits only: a
// fullwidth or Arabic-Indic digit is never a digit here.
//
//   const AsciiDigits ds = ascii_digits("85.07.30-033.28", 11);
//   if (ds.size != 11) return false;            // too few, or more than 11
//   const int month = number_at(ds, 2, 2);      // 7
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quorvel::core::pass1 {

constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_ascii_alnum(char c) noexcept { return is_ascii_digit(c) || is_ascii_letter(c); }
constexpr char ascii_upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// The value of an ASCII digit.
constexpr int digit(char c) noexcept { return c - '0'; }

constexpr bool all_ascii_digits(std::string_view s) noexcept {
  for (char c : s) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

// The ASCII digits of a text, in order. No identifier has more than 17.
struct AsciiDigits {
  static constexpr std::size_t kCapacity = 18;
  std::array<int, kCapacity> d{};
  // max + 1 when the text held more than the `max` asked for; d then holds
  // the first max digits only.
  std::size_t size = 0;
};

// The ASCII digits of `s`, other characters skipped. More than `max`
// (at most kCapacity - 1) gives size max + 1, which a check of an exact
// count rejects.
constexpr AsciiDigits ascii_digits(std::string_view s, std::size_t max) noexcept {
  AsciiDigits out;
  for (char c : s) {
    if (!is_ascii_digit(c)) continue;
    if (out.size == max) return AsciiDigits{.d = out.d, .size = max + 1};
    out.d[out.size++] = digit(c);
  }
  return out;
}

// The number written by the digits [pos, pos + len) of `ds`.
constexpr int number_at(const AsciiDigits& ds, std::size_t pos, std::size_t len) noexcept {
  int n = 0;
  for (std::size_t i = pos; i < pos + len; ++i) n = n * 10 + ds.d[i];
  return n;
}

}  // namespace quorvel::core::pass1
