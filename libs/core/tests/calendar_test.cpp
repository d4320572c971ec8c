/*
 * Pins down the calendar arithmetic: which dates exist, how many days lie between two of them, and
 * which texts a date layout accepts. Dates that do not exist and texts that do not fit come back
 * as an empty optional.
 */
#include <quorvel/core/calendar.hpp>

#include <gtest/gtest.h>

namespace quorvel::core {
namespace {

TEST(Calendar, ValidityFollowsTheGregorianLeapRule) {
  struct Case {
    int y, m, d;
    bool valid;
  };
  // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 and -400 have one.
  // Year 0 and negative years are accepted.
  const Case cases[] = {
      {2024, 2, 29, true}, {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
      {2024, 4, 31, false}, {2024, 12, 31, true}, {2024, 0, 1, false}, {2024, 13, 1, false},
      {2024, 1, 0, false}, {0, 1, 1, true}, {-400, 2, 29, true},
  };
  for (const Case& c : cases) EXPECT_EQ(make_date(c.y, c.m, c.d).has_value(), c.valid) << c.y << "-" << c.m << "-" << c.d;
}

TEST(Calendar, SignedDayDifferences) {
  const CalendarDate ref{2024, 5, 2};
  EXPECT_EQ(days_between(ref, ref), 0);
  EXPECT_EQ(days_between(ref, {2024, 5, 3}), 1);
  EXPECT_EQ(days_between(ref, {2024, 4, 12}), -20);
  EXPECT_EQ(days_between({2023, 3, 1}, {2024, 3, 1}), 366);
  // 30 years of 365 days plus 7 leap days give 10957 up to 1 January 2000; January and February of
  // that leap year add 60.
  EXPECT_EQ(days_between({1970, 1, 1}, {2000, 3, 1}), 11017);
  EXPECT_EQ(days_from_civil({1969, 12, 31}), -1);
  // Year 0 directly follows year -1, with no gap.
  EXPECT_EQ(days_between({-1, 12, 31}, {0, 1, 1}), 1);
}

TEST(Calendar, LayoutsReadTheWholeTextStrictly) {
  using L = DateLayout;
  struct Case {
    std::string_view text;
    L layout;
    std::optional<CalendarDate> expected;
  };
  // Day and month may have one digit, but the separator must fit the layout and nothing may follow
  // the year. A two-digit year is taken literally: "7.3.24" is the year 24, not 2024.
  const Case cases[] = {
      {"7/3/2024", L::DayMonthYearSlash, CalendarDate{2024, 3, 7}},
      {"07-03-2024", L::DayMonthYearDash, CalendarDate{2024, 3, 7}},
      {"7.3.2024", L::DayMonthYearDot, CalendarDate{2024, 3, 7}},
      {"2024-3-7", L::YearMonthDayDash, CalendarDate{2024, 3, 7}},
      {"7.3.24", L::DayMonthYearDot, CalendarDate{24, 3, 7}},
      {"7.3.2024", L::DayMonthYearSlash, std::nullopt},
      {"7.3.2024x", L::DayMonthYearDot, std::nullopt},
      {"7.3.20245", L::DayMonthYearDot, std::nullopt},
      {"123.3.2024", L::DayMonthYearDot, std::nullopt},
      {"31.4.2024", L::DayMonthYearDot, std::nullopt},
      {"2024-02-30", L::YearMonthDayDash, std::nullopt},
      {"", L::YearMonthDayDash, std::nullopt},
      {"2024", L::YearMonthDayDash, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_date_layout(c.text, c.layout), c.expected) << c.text;
}

}  // namespace
}  // namespace quorvel::core
