// School steps of the validator pass: student numbers, birth dates, class
// codes, school portal addresses and the labelled student, guardian, teacher
// and school fields of report cards and letters, often several fields on one
// line of a table ("Student: Emma Dupont | Class: 3B | Teacher: Mr Claes").
//
// Each finder yields the spans of its step as matches whose group 0 is the
// candidate (trimmed, cut at the next inline field), so that the steps sit in
// the validator pass's table like any other row:
//
//   PatternStep{"school_class", find_school_class_colon, 0, nullptr, ClassCode, kIndirect, true},
#pragma once

#include "pass1/validators_steps.hpp"

#include <quorvel/text/regex.hpp>

#include <string_view>
#include <vector>

namespace quorvel::core::pass1 {

extern const text::LazyRegex SCHOOL_STUDENT_ID_RE;
extern const text::LazyRegex SCHOOL_DOB_RE;
extern const text::LazyRegex SCHOOL_CLASS_COLON_RE;
extern const text::LazyRegex SCHOOL_CLASS_SPACE_RE;
extern const text::LazyRegex SCHOOL_INLINE_STOP_RE;
extern const text::LazyRegex SCHOOL_YEAR_GUARD_RE;
extern const text::LazyRegex SCHOOL_PORTAL_URL_RE;
extern const text::LazyRegex SCHOOL_STUDENT_HEADER_RE;
extern const text::LazyRegex SCHOOL_GUARDIAN_HEADER_RE;
extern const text::LazyRegex SCHOOL_TEACHER_HEADER_RE;
extern const text::LazyRegex SCHOOL_NAME_HEADER_RE;
extern const text::LazyRegex SCHOOL_INSTITUTION_RE;
extern const text::LazyRegex SCHOOL_PHONE_CTX_RE;

// A class code after a class label: not empty, not a year or school year
// (2024, 2023-2024); with a colon a digit, or up to three upper-case letters,
// digits and hyphens ("A", "CM"); without a colon a digit.
std::expected<bool, text::RegexError> is_valid_school_class_code(std::string_view value, bool colon_form);

// The spans of each step, left to right.
MatchList find_school_student_ids(const text::Subject& subject);
MatchList find_school_class_colon(const text::Subject& subject);
MatchList find_school_class_space(const text::Subject& subject);
MatchList find_school_portal_urls(const text::Subject& subject);
// Exactly the matches of SCHOOL_PORTAL_URL_RE, found in linear time.
MatchList find_school_portal_matches(const text::Subject& subject);

// Appends the value of every labelled field `pattern` matches: leading
// white space dropped, cut at the first inline stop, trailing white space
// dropped, kept when two bytes or more remain and one is a letter.
std::expected<void, text::RegexError> push_school_header_capture(std::vector<text::Match>& out,
                                                                 const text::Regex& pattern,
                                                                 const text::Subject& subject);

template <const text::LazyRegex& Pattern>
MatchList find_school_header_values(const text::Subject& subject) {
  std::vector<text::Match> out;
  if (auto pushed = push_school_header_capture(out, *Pattern, subject); !pushed) {
    return std::unexpected(std::move(pushed.error()));
  }
  return out;
}

}  // namespace quorvel::core::pass1
