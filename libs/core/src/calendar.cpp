/*
 * Checks, counts and reads calendar dates, reporting bad input through return values.
 * parse_date_layout splits a text into three numbers and hands them to make_date, which accepts
 * them only if is_valid_date does; days_between subtracts two day numbers from days_from_civil.
 * The functions share no state.
 */
#include <quorvel/core/calendar.hpp>

namespace quorvel::core {

bool is_leap_year(std::int64_t year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(std::int64_t year, unsigned month) noexcept {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

bool is_valid_date(std::int64_t year, std::int64_t month, std::int64_t day) noexcept {
  // Keeps the year within what the 32-bit cast in make_date can hold.
  if (year < INT32_MIN || year > INT32_MAX) return false;
  // Checked before the cast to unsigned, where a month of 4294967298 would wrap to 2.
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= static_cast<std::int64_t>(days_in_month(year, static_cast<unsigned>(month)));
}

std::optional<CalendarDate> make_date(std::int64_t year, std::int64_t month, std::int64_t day) noexcept {
  if (!is_valid_date(year, month, day)) return std::nullopt;
  return CalendarDate{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

// Howard Hinnant's days_from_civil: exact over the whole proleptic calendar.
std::int64_t days_from_civil(const CalendarDate& date) noexcept {
  std::int64_t y = date.year;
  const unsigned m = date.month;
  const unsigned d = date.day;
  // January and February count to the year before, which puts the leap day at the end of the
  // shifted year.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too: -1 gives era -1 and year 399 of it.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);                  // [0, 399]
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;   // [0, 365]
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;             // [0, 146096]
  // The last constant makes 1970-01-01 day 0: 4 * 146097 + 135080 - 719468.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Negative when `to` is the earlier date.
std::int64_t days_between(const CalendarDate& from, const CalendarDate& to) noexcept {
  return days_from_civil(to) - days_from_civil(from);
}

namespace {

// Reads 1..max_digits ASCII digits at `pos`; advances pos.
std::optional<std::int64_t> read_number(std::string_view text, std::size_t& pos, std::size_t max_digits) noexcept {
  std::int64_t value = 0;
  std::size_t n = 0;
  // Stops at max_digits, so the value cannot overflow at the lengths used here; a further digit
  // then fails the separator or end test of the caller.
  while (pos < text.size() && n < max_digits && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  if (n == 0) return std::nullopt;
  return value;
}

bool read_char(std::string_view text, std::size_t& pos, char c) noexcept {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<CalendarDate> parse_date_layout(std::string_view text, DateLayout layout) noexcept {
  std::size_t pos = 0;
  std::optional<std::int64_t> day, month, year;
  if (layout == DateLayout::YearMonthDayDash) {
    year = read_number(text, pos, 4);
    if (!year || !read_char(text, pos, '-')) return std::nullopt;
    month = read_number(text, pos, 2);
    if (!month || !read_char(text, pos, '-')) return std::nullopt;
    day = read_number(text, pos, 2);
  } else {
    const char sep = layout == DateLayout::DayMonthYearSlash ? '/' : layout == DateLayout::DayMonthYearDash ? '-' : '.';
    day = read_number(text, pos, 2);
    if (!day || !read_char(text, pos, sep)) return std::nullopt;
    month = read_number(text, pos, 2);
    if (!month || !read_char(text, pos, sep)) return std::nullopt;
    year = read_number(text, pos, 4);
  }
  // Trailing text is refused: "01/02/20245" leaves a 5. The year is taken as written, so "1/2/24"
  // means year 24.
  if (!day || !month || !year || pos != text.size()) return std::nullopt;
  return make_date(*year, *month, *day);
}

}  // namespace quorvel::core
