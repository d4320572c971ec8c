// Date helpers shared by the date detector, the neural engines and the scrub
// pipeline, so a date gets the same replacement whichever pass finds it.
//
//   format_age_bracket({1977, 3, 12}, today)      // "[AGE: late 40s]"
//   format_relative_date(d, today)                 // "[DATE: -3w]"
//   parse_date_surface(" 7.3.2024 ")               // 7 March 2024
//   is_standalone_year_or_month_year("(2024)")     // true
#pragma once

#include <quorvel/core/calendar.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::core {

// Age in whole years at the reference date, as a bracket: "[AGE: infant]",
// "[AGE: early 30s]", "[AGE: 100+]"; a birth after the reference date gives
// "[AGE: unknown]".
std::string format_age_bracket(const CalendarDate& birth, const CalendarDate& reference);

// Distance from the reference date: "[DATE: today]", "[DATE: +1d]",
// "[DATE: -3w]", "[DATE: +3m]", "[DATE: -2y]".
std::string format_relative_date(const CalendarDate& date, const CalendarDate& reference);

// The month-year replacement of a clinical date: "03/2024".
std::string format_month_year(const CalendarDate& date);

// French, Dutch and English month words and abbreviations (trailing dots and
// case ignored): "Sept." gives 9, "DÉC" 12; "mar" and "june" give nothing.
std::optional<unsigned> parse_month_name(std::string_view word);

// The date written in one date span: one of the numeric layouts over the
// whole trimmed text (d/m/Y, d-m-Y, d.m.Y, Y-m-d), else the first written
// date ("7 mars 2024") in it.
std::optional<CalendarDate> parse_date_surface(std::string_view text);

// A bare year (1900-2099) or month and year ("3/2024", "mars 2024"), once
// blanks and ( ) , . : ; [ ] are trimmed from both ends.
//
// These two answer "no date" / false if a search hits an engine limit (on a
// span's text it cannot in practice): the span then stays redacted.
bool is_standalone_year_or_month_year(std::string_view text);

}  // namespace quorvel::core
