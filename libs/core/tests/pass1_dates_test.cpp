/*
 * Checks how dates in running text are found, classified as birth or clinical dates, and given a
 * coarser replacement, along with the parsing and formatting helpers. The detector tests go
 * through one function that checks the fields common to all date candidates and returns comparable
 * rows in the detector's order. A fixed reference date stands in for today, so expected ages and
 * distances do not drift with the clock. The later tests call the helpers directly to pin their
 * thresholds and the input they refuse.
 */
#include "pass1/dates.hpp"

#include "pass1_test_support.hpp"

#include <quorvel/core/dates.hpp>

namespace quorvel::core::pass1 {
namespace {

using testing::ok;

// Expected brackets hang on this exact day. Someone born on 3 May 1990 is still 33 here, hence
// "early 30s"; moving the reference one day later makes them 34 and the bracket "mid 30s".
constexpr CalendarDate kReference{2024, 5, 2};

// The order here is text, kind, replacement, and the rows below fill the fields by position.
struct Found {
  std::string text;
  EntityKind kind;
  std::string replacement;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << "{" << f.text << ", " << entity_kind_name(f.kind) << ", " << f.replacement << "}";
  }
};

// The field checks inside the loop run for each candidate of each row, so the tables need to list
// only what differs. Month and year is the default replacement for clinical dates; the relative
// form has to be asked for.
std::vector<Found> dates_in(std::string_view text, ClinicalDateMode mode = ClinicalDateMode::MonthYear) {
  std::vector<Found> out;
  for (const RawCandidate& c : ok(detect_dates(text, kReference, mode))) {
    EXPECT_EQ(c.risk, RiskTier::Indirect);
    EXPECT_EQ(c.source, SpanSource::Pass1);
    EXPECT_EQ(c.confidence, 1.0f);
    EXPECT_TRUE(c.replacement.has_value());
    out.push_back({std::string(text.substr(c.start, c.end - c.start)), c.kind, c.replacement.value_or("")});
  }
  return out;
}

constexpr auto kDob = EntityKind::DobAge;
constexpr auto kClin = EntityKind::ClinicalDate;

TEST(DetectDates, NumericWrittenAndBirthDates) {
  struct Case {
    std::string_view text;
    std::vector<Found> expected;
  };
  // Numeric dates are read day first: 03/05/1990 taken as 5 March would give age 34 and "mid 30s",
  // and 12/25/2024 is refused, not turned round. Letters that look like digits are accepted, so
  // l2/O3/l95O is 12 March 1950, age 74. A birth label counts only when close and directly before
  // the date; otherwise the date is still reported, as clinical. A birth date in the future keeps
  // its kind but gets an unknown age.
  const Case cases[] = {
      {"31/04/2024 et 29/02/2023", {}},
      {"vu le 29/02/2024", {{"29/02/2024", kClin, "02/2024"}}},
      {"12/25/2024", {}},
      {"op 2024-12-25.", {{"2024-12-25", kClin, "12/2024"}}},
      {"05.03.2024", {{"05.03.2024", kClin, "03/2024"}}},
      {"Né le 03/05/1990", {{"03/05/1990", kDob, "[AGE: early 30s]"}}},
      {"Né le O3/O5/199O", {{"O3/O5/199O", kDob, "[AGE: early 30s]"}}},
      {"DOB: l2/O3/l95O", {{"l2/O3/l95O", kDob, "[AGE: mid 70s]"}}},
      {"geb. 1er mars 1950", {{"1er mars 1950", kDob, "[AGE: mid 70s]"}}},
      {"\xC2\xB0 12 mars 1950", {{"12 mars 1950", kDob, "[AGE: mid 70s]"}}},
      {"geboren op 3 MEI 2021", {{"3 MEI 2021", kDob, "[AGE: toddler]"}}},
      {"Né le lundi 03/05/1990", {{"03/05/1990", kClin, "05/1990"}}},  // a word in between
      {"ddn                                    03/05/1990", {{"03/05/1990", kClin, "05/1990"}}},  // label too far back
      {"Né le 03/05/2030", {{"03/05/2030", kDob, "[AGE: unknown]"}}},
      {"le 7 juin 2023 puis le 8 sept. 2023", {{"7 juin 2023", kClin, "06/2023"}, {"8 sept. 2023", kClin, "09/2023"}}},
      {"3 mar 2024 ou 3 june 2024", {}},  // not month words
      {"31 avril 2024", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(dates_in(c.text), c.expected) << c.text;
}

TEST(DetectDates, IsoDateGluedToItsTimeEndsAtItsDay) {
  struct Case {
    std::string_view text;
    std::vector<Found> expected;
  };
  // The time is left out of the span, and its seconds and zone may be missing. A T with no digits
  // after it makes the whole thing a word, so no date is reported.
  const Case cases[] = {
      {"prise 2024-03-15T14:30:00Z", {{"2024-03-15", kClin, "03/2024"}}},
      {"prise 2024-03-15T14:30.", {{"2024-03-15", kClin, "03/2024"}}},
      {"Né le 1990-05-03T08:00", {{"1990-05-03", kDob, "[AGE: early 30s]"}}},
      {"2024-03-15Tx 2024-03-15x", {}},  // a word, not a time, after the day
  };
  for (const Case& c : cases) EXPECT_EQ(dates_in(c.text), c.expected) << c.text;
}

TEST(DetectDates, BirthDateGluedToItsLabelIsBracketed) {
  struct Case {
    std::string_view text;
    std::vector<Found> expected;
  };
  // The span begins at the first digit even where the label runs straight into it, so the label is
  // not replaced with the date.
  const Case cases[] = {
      {"né le12/03/1950", {{"12/03/1950", kDob, "[AGE: mid 70s]"}}},
      {"ddn12/03/1950", {{"12/03/1950", kDob, "[AGE: mid 70s]"}}},
      {"Geboortedatum:12-03-1950", {{"12-03-1950", kDob, "[AGE: mid 70s]"}}},
      {"ddn31/02/1950", {}},  // still has to be a calendar date
      // Found by both scans' rules once: a spaced date is scan 1's only.
      {"ddn 12/03/1950", {{"12/03/1950", kDob, "[AGE: mid 70s]"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(dates_in(c.text), c.expected) << c.text;
}

TEST(DetectDates, ScansComeNumericThenOcrThenWritten) {
  const std::string text = "consult 2 mai 2024; né le O3/O5/199O; controle 01/06/2024";
  // The numeric date stands last in the text yet comes first in the result. Code that needs
  // candidates by position has to sort them.
  EXPECT_EQ(dates_in(text), (std::vector<Found>{{"01/06/2024", kClin, "06/2024"},
                                                {"O3/O5/199O", kDob, "[AGE: early 30s]"},
                                                {"2 mai 2024", kClin, "05/2024"}}));
}

TEST(DetectDates, RelativeModeGivesTheDistanceFromTheReference) {
  // 11 April is 21 days before the reference, the first distance given in weeks.
  EXPECT_EQ(dates_in("controle 02/05/2024 et 11/04/2024", ClinicalDateMode::Relative),
            (std::vector<Found>{{"02/05/2024", kClin, "[DATE: today]"}, {"11/04/2024", kClin, "[DATE: -3w]"}}));
  // A birth date keeps its bracket in either mode.
  EXPECT_EQ(dates_in("Né le 03/05/1990", ClinicalDateMode::Relative),
            (std::vector<Found>{{"03/05/1990", kDob, "[AGE: early 30s]"}}));
}

TEST(AgeBracket, ByAgeInWholeYears) {
  struct Case {
    int age;
    std::string_view text;
  };
  const Case cases[] = {
      {1, "[AGE: infant]"},        {0, "[AGE: infant]"},           {2, "[AGE: toddler]"},
      {12, "[AGE: child]"},        {13, "[AGE: adolescent]"},      {17, "[AGE: adolescent]"},
      {18, "[AGE: late teens]"},   {19, "[AGE: late teens]"},      {20, "[AGE: early 20s]"},
      {23, "[AGE: early 20s]"},    {24, "[AGE: mid 20s]"},         {27, "[AGE: late 20s]"},
      {47, "[AGE: late 40s]"},     {99, "[AGE: late 90s]"},        {100, "[AGE: 100+]"},
  };
  for (const Case& c : cases) {
    // Month and day equal those of the reference, so the birthday falls on that very day and the
    // age has just been reached. This tests both sides of a limit: 23 is still early, 24 is mid.
    EXPECT_EQ(format_age_bracket({kReference.year - c.age, 5, 2}, kReference), c.text) << c.age;
  }
  // Born one day after the reference: the result is unknown, not a negative age or an infant.
  EXPECT_EQ(format_age_bracket({2024, 5, 3}, kReference), "[AGE: unknown]");
  EXPECT_EQ(format_age_bracket({1990, 5, 3}, kReference), "[AGE: early 30s]");  // 33: birthday not yet
  // Born on 29 February: one year older on 1 March of a common year.
  EXPECT_EQ(format_age_bracket({2004, 2, 29}, {2022, 2, 28}), "[AGE: adolescent]");
  // One day apart, the two calls cross from 17 to 18, where the bracket changes.
  EXPECT_EQ(format_age_bracket({2004, 2, 29}, {2022, 3, 1}), "[AGE: late teens]");
}

TEST(RelativeDate, Thresholds) {
  struct Case {
    CalendarDate date;
    int days;
    std::string_view text;
  };
  // Units change at 21, 90 and 730 days, and the sign is positive for dates after the reference.
  // Weeks are rounded, not cut: 89 / 7 is about 12.7 and gives +13w. Two calendar years back would
  // be 731 days because of 29 February 2024, so the limit of 730 falls on 3 May 2022.
  const Case cases[] = {
      {{2024, 5, 2}, 0, "[DATE: today]"},  {{2024, 5, 3}, 1, "[DATE: +1d]"},
      {{2024, 4, 12}, -20, "[DATE: -20d]"}, {{2024, 4, 11}, -21, "[DATE: -3w]"},
      {{2024, 7, 30}, 89, "[DATE: +13w]"},  {{2024, 7, 31}, 90, "[DATE: +3m]"},
      {{2022, 5, 4}, -729, "[DATE: -24m]"}, {{2022, 5, 3}, -730, "[DATE: -2y]"},
  };
  for (const Case& c : cases) {
    // Checks the row's own day count first, so a mistake in the table or in the day arithmetic is
    // not taken for one in the formatter.
    ASSERT_EQ(days_between(kReference, c.date), c.days);
    EXPECT_EQ(format_relative_date(c.date, kReference), c.text) << c.days;
  }
}

TEST(MonthNames, TrailingDotsAndCaseIgnored) {
  struct Case {
    std::string_view word;
    std::optional<unsigned> month;
  };
  // The literal for DÉC is split because a hex escape takes in as many hex digits as follow, and
  // the C would become part of it. Only listed forms count, not prefixes: "sept" is a month, "sep"
  // is not.
  const Case cases[] = {
      {"Sept.", 9},  {"D\xC3\x89" "C", 12}, {"jan..", 1}, {"août", 8}, {"AUGUSTUS", 8}, {"mrt", 3},
      {"okt.", 10},  {"mar", std::nullopt}, {"june", std::nullopt},  {"sep", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_month_name(c.word), c.month) << c.word;
}

TEST(DateSurface, NumericLayoutsThenWrittenDates) {
  struct Case {
    std::string_view text;
    std::optional<CalendarDate> date;
  };
  // Apart from outer blanks and a leading "le", the text has to be one complete date. A time after
  // it or a missing day and month gives no value, and so does a day the month does not have.
  const Case cases[] = {
      {"  7.3.2024 ", CalendarDate{2024, 3, 7}},
      {"07/03/2024", CalendarDate{2024, 3, 7}},
      {"7-3-2024", CalendarDate{2024, 3, 7}},
      {"2024-03-07", CalendarDate{2024, 3, 7}},
      {"le 7 mars 2024", CalendarDate{2024, 3, 7}},
      {"1er avril 1950", CalendarDate{1950, 4, 1}},
      {"2024", std::nullopt},
      {"31/04/2024", std::nullopt},
      {"7/3/2024 10:00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_date_surface(c.text), c.date) << c.text;
}

TEST(StandaloneYear, YearsAndMonthYearsOnly) {
  struct Case {
    std::string_view text;
    bool standalone;
  };
  // Brackets, blanks and a final dot around the value are ignored. A month must be 1 to 12, and a
  // full date is refused because it is more than a month and year.
  const Case cases[] = {
      {"(2024)", true}, {"mars 2024.", true}, {"3/2024", true},   {"[03-2024]", true}, {" 1999 ", true},
      {"1850", false},  {"13/2024", false},   {"12/03/2024", false}, {"2024x", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_standalone_year_or_month_year(c.text), c.standalone) << c.text;
}

TEST(OcrDigits, LookAlikesToNumber) {
  // Each look-alike is replaced in its place: l, 9, |, O become 1, 9, 1, 0.
  EXPECT_EQ(normalize_ocr_digits("l9|O"), 1910u);
  EXPECT_EQ(normalize_ocr_digits("o3"), 3u);
  EXPECT_EQ(normalize_ocr_digits("4294967295"), 4294967295u);
  // One above the largest 32-bit value: the result is empty instead of wrapping round to 0.
  EXPECT_EQ(normalize_ocr_digits("4294967296"), std::nullopt);
  EXPECT_EQ(normalize_ocr_digits(""), std::nullopt);
  // S is not among the accepted look-alikes, and one such character voids the whole string instead
  // of ending the number at 1.
  EXPECT_EQ(normalize_ocr_digits("1S"), std::nullopt);
}

}  // namespace
}  // namespace quorvel::core::pass1
