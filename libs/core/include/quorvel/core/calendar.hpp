// Calendar dates of the proleptic Gregorian calendar, by hand (g++ 12 has no
// std::chrono::parse and we need no time zones).
//
//   std::optional<CalendarDate> d = make_date(2024, 2, 29);   // leap day: ok
//   std::int64_t n = days_between(reference, *d);              // signed days
//   auto p = parse_date_layout(" 7.3.2024", DateLayout::DayMonthYearDot);
//
// A CalendarDate always names a day that exists: build it with make_date.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel::core {

struct CalendarDate {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1-12
  std::uint8_t day = 1;    // 1-31
  friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

bool is_leap_year(std::int64_t year) noexcept;
// Days in `month` (1-12) of `year`; 0 for a month outside 1-12.
unsigned days_in_month(std::int64_t year, unsigned month) noexcept;
bool is_valid_date(std::int64_t year, std::int64_t month, std::int64_t day) noexcept;
// The date when the three numbers name a day that exists, else nullopt.
std::optional<CalendarDate> make_date(std::int64_t year, std::int64_t month, std::int64_t day) noexcept;

// Days since 1970-01-01 (negative before it).
std::int64_t days_from_civil(const CalendarDate& date) noexcept;
// Signed number of days from `from` to `to`: positive when `to` is later.
std::int64_t days_between(const CalendarDate& from, const CalendarDate& to) noexcept;

// The four numeric layouts, in strftime notation: "%d/%m/%Y", "%d-%m-%Y",
// "%d.%m.%Y" and "%Y-%m-%d". Day and month take one or two ASCII digits, the
// year one to four.
enum class DateLayout : std::uint8_t { DayMonthYearSlash, DayMonthYearDash, DayMonthYearDot, YearMonthDayDash };

// Reads the whole text in one layout: every byte must be consumed and the
// numbers must form a calendar date. No blanks, signs or extra digits.
std::optional<CalendarDate> parse_date_layout(std::string_view text, DateLayout layout) noexcept;

}  // namespace quorvel::core
