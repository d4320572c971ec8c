/*
 * Turns the dates of a text into candidates whose replacement gives only an age bracket, a rounded
 * distance from a reference date, or a month and year. Three scans append to one list: numeric
 * dates, labelled birth dates with misread digits, and dates with a month word. The first scan
 * keeps its match starts so that the second does not report the same date again. Scans one and
 * three share a helper that looks back for a birth label, while scan two has the label in its own
 * pattern. A failed regular-expression scan ends detection with an error instead of a partial
 * list.
 */
#include "pass1/dates.hpp"

#include "pass1/regex_scan.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace quorvel::core {
namespace {

constexpr std::string_view kDetector = "dates";

// The ISO form may be followed by "T" and the time's first digit, which the
// match takes in but the date's span leaves out.
constexpr std::string_view NUMERIC_DATE_RE = R"(\b(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})\b|\b(\d{4})-(\d{1,2})-(\d{1,2})(?:\b|T\d))";
// The blanks between the label and the date are held possessively ([ \t]*+):
// the date starts with no blank, so the matches are those of plain [ \t]*,
// but a label followed by a long run of blanks costs one pass over the run
// instead of one per way of sharing it around the optional colon.
constexpr std::string_view OCR_DOB_DATE_RE =
    R"((?i)(?:né\(e\)[ \t]*le|née[ \t]+le|né[ \t]+le|date[ \t]+de[ \t]+naissance|ddn|geboren[ \t]+op|geb\.|geboortedatum|dob|°)[ \t]*+:?[ \t]*+([0-9OolI|]{1,2})[/.-]([0-9OolI|]{1,2})[/.-]([0-9OolI|]{4})\b)";
// Groups are day, month word and year. Each month word here, less its dot, needs an entry in
// kMonthWords: a word added only here would match and then be dropped for want of a month number.
constexpr std::string_view WRITTEN_DATE_RE =
    R"((?i)\b(\d{1,2})(?:er|e)?\s+(janvier|januari|jan\.?|février|februari|févr\.?|feb\.?|mars|maart|mrt\.?|avril|april|avr\.?|apr\.?|mai|mei|juin|juni|juillet|juli|juil\.?|août|augustus|aug\.?|septembre|september|sept\.?|octobre|oktober|oct\.?|okt\.?|novembre|november|nov\.?|décembre|december|déc\.?|dec\.?)\s+(\d{4})\b)";
// The closing $ ties the label to the end of the searched window, with only blanks and one colon
// allowed after it. There is no word boundary in front, so a label glued to the preceding letters
// counts as well.
constexpr std::string_view DOB_CONTEXT_RE =
    R"((?i)(?:né\(e\)\s*le|née\s+le|né\s+le|date\s+de\s+naissance|ddn|geboren\s+op|geb\.|geboortedatum|dob|°)\s*:?\s*$)";
// Anchored at both ends and limited to 1900 through 2099, so "1950" matches while "1850" and "in
// 1950" do not.
constexpr std::string_view STANDALONE_YEAR_RE = R"(^(?:19|20)\d{2}$)";
constexpr std::string_view MONTH_YEAR_ONLY_NUMERIC_RE = R"(^(?:0?[1-9]|1[0-2])[/.-](?:19|20)\d{2}$)";
constexpr std::string_view MONTH_YEAR_ONLY_WRITTEN_RE =
    R"((?i)^(?:janvier|januari|jan\.?|février|februari|févr\.?|feb\.?|mars|maart|mrt\.?|avril|april|avr\.?|apr\.?|mai|mei|juin|juni|juillet|juli|juil\.?|août|augustus|aug\.?|septembre|september|sept\.?|octobre|oktober|oct\.?|okt\.?|novembre|november|nov\.?|décembre|december|déc\.?|dec\.?)\s+(?:19|20)\d{2}$)";

constinit const text::LazyRegex numeric_date_re{NUMERIC_DATE_RE};
constinit const text::LazyRegex ocr_dob_date_re{OCR_DOB_DATE_RE};
constinit const text::LazyRegex written_date_re{WRITTEN_DATE_RE};
constinit const text::LazyRegex dob_context_re{DOB_CONTEXT_RE};
constinit const text::LazyRegex standalone_year_re{STANDALONE_YEAR_RE};
constinit const text::LazyRegex month_year_numeric_re{MONTH_YEAR_ONLY_NUMERIC_RE};
constinit const text::LazyRegex month_year_written_re{MONTH_YEAR_ONLY_WRITTEN_RE};

struct MonthWord {
  std::string_view word;
  unsigned month;
};

// Entries are lower case and carry no final dot, because parse_month_name compares for equality
// after lowering the word and stripping its dots.
constexpr std::array<MonthWord, 38> kMonthWords{{
    {"janvier", 1}, {"januari", 1}, {"jan", 1},
    {"février", 2}, {"februari", 2}, {"févr", 2}, {"feb", 2},
    {"mars", 3}, {"maart", 3}, {"mrt", 3},
    {"avril", 4}, {"april", 4}, {"avr", 4}, {"apr", 4},
    {"mai", 5}, {"mei", 5},
    {"juin", 6}, {"juni", 6},
    {"juillet", 7}, {"juli", 7}, {"juil", 7},
    {"août", 8}, {"augustus", 8}, {"aug", 8},
    {"septembre", 9}, {"september", 9}, {"sept", 9},
    {"octobre", 10}, {"oktober", 10}, {"oct", 10}, {"okt", 10},
    {"novembre", 11}, {"november", 11}, {"nov", 11},
    {"décembre", 12}, {"december", 12}, {"déc", 12}, {"dec", 12},
}};

// A group's number: ASCII digits only (a digit of another script that \d
// accepted reads as 0, as does an absent group).
std::int64_t read_number_or_zero(std::string_view s) {
  std::uint32_t value = 0;
  if (s.empty()) return 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops without an error at the first character that is not an ASCII digit, so the
  // end pointer must be checked too; otherwise "1" followed by a digit of another script would
  // read as 1 instead of 0.
  if (ec != std::errc{} || ptr != s.data() + s.size()) return 0;
  return value;
}

// Drops matching characters from both ends, whole code points at a time, so a multi-byte blank is
// never cut in half. The result is a view into `s` and lives no longer than its buffer; it is
// empty when everything is dropped.
template <class Pred>
std::string_view trim_code_points(std::string_view s, Pred drop) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end) {
    const text::Decoded d = text::decode_utf8(s, begin);
    if (!drop(d.cp)) break;
    begin += d.size;
  }
  while (end > begin) {
    const text::Decoded d = text::decode_utf8_before(s, end);
    if (!drop(d.cp)) break;
    end -= d.size;
  }
  return s.substr(begin, end - begin);
}

// Day, month word and year of a WRITTEN_DATE_RE match.
std::optional<CalendarDate> written_date_of(const text::Match& m, std::string_view text) {
  const auto month = parse_month_name(m.str(text, 2));
  if (!month) return std::nullopt;
  // make_date takes year, month, day, the reverse of the order in which the groups were written.
  return make_date(read_number_or_zero(m.str(text, 3)), *month, read_number_or_zero(m.str(text, 1)));
}

}  // namespace

std::string format_age_bracket(const CalendarDate& birth, const CalendarDate& reference) {
  std::int64_t age = static_cast<std::int64_t>(reference.year) - birth.year;
  // The difference in years counts a birthday that may not have come yet. Born 2000-06-15 with
  // reference 2024-06-14 gives 24, then 23, hence "early 20s".
  if (std::pair{reference.month, reference.day} < std::pair{birth.month, birth.day}) --age;
  // A birth after the reference date ends up negative and must be caught before the infant test,
  // which would accept it.
  if (age < 0) return "[AGE: unknown]";
  if (age <= 1) return "[AGE: infant]";
  if (age <= 4) return "[AGE: toddler]";
  if (age <= 12) return "[AGE: child]";
  if (age <= 17) return "[AGE: adolescent]";
  if (age <= 19) return "[AGE: late teens]";
  // Has to come before the decade wording, which would otherwise turn 100 into "early 100s".
  if (age >= 100) return "[AGE: 100+]";
  // The last digit picks the part of the decade: 0 to 3 early, 4 to 6 mid, 7 to 9 late. Age 47
  // leaves 7, so the text is "late 40s".
  const std::int64_t last = age % 10;
  const char* part = last <= 3 ? "early" : last <= 6 ? "mid" : "late";
  return "[AGE: " + std::string(part) + " " + std::to_string(age - last) + "s]";
}

// The unit grows with the distance: days up to 20, weeks up to 89, months up to 729, then years.
// Adding about half a unit before the integer division rounds to the nearest: 45 days give 48 / 7
// = 6 weeks, 46 give 49 / 7 = 7. At the limits, 90 days become 3m and 730 become 2y.
std::string format_relative_date(const CalendarDate& date, const CalendarDate& reference) {
  const std::int64_t d = days_between(reference, date);
  if (d == 0) return "[DATE: today]";
  const char* sign = d > 0 ? "+" : "-";
  const std::int64_t n = d > 0 ? d : -d;
  std::int64_t amount = 0;
  char unit = 'd';
  if (n <= 20) {
    amount = n;
  } else if (n <= 89) {
    amount = (n + 3) / 7;
    unit = 'w';
  } else if (n <= 729) {
    amount = (n + 15) / 30;
    unit = 'm';
  } else {
    amount = (n + 182) / 365;
    unit = 'y';
  }
  return "[DATE: " + std::string(sign) + std::to_string(amount) + unit + "]";
}

std::string format_month_year(const CalendarDate& date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u/%d", static_cast<unsigned>(date.month), static_cast<int>(date.year));
  return buf;
}

// Only the listed words are known, with any number of final dots: "Févr." gives 2, while "janv"
// gives nothing.
std::optional<unsigned> parse_month_name(std::string_view word) {
  while (!word.empty() && word.back() == '.') word.remove_suffix(1);
  const std::string lower = text::to_lower(word);
  for (const MonthWord& w : kMonthWords) {
    if (w.word == lower) return w.month;
  }
  return std::nullopt;
}

// Tries the fixed numeric layouts first and returns the first that parses, then falls back to a
// date with a month word. A regular-expression failure is not reported here; it looks the same as
// finding no date.
std::optional<CalendarDate> parse_date_surface(std::string_view surface) {
  const std::string_view trimmed = trim_code_points(surface, [](char32_t cp) { return text::is_white_space(cp); });
  for (DateLayout layout : {DateLayout::DayMonthYearSlash, DateLayout::DayMonthYearDash, DateLayout::DayMonthYearDot,
                            DateLayout::YearMonthDayDash}) {
    if (auto date = parse_date_layout(trimmed, layout)) return date;
  }
  const text::Subject subject(trimmed);
  // This is a search, not a full match, so "le 12 mars 2024" is accepted. Only the first hit is
  // used: if it makes no valid date, later ones are not tried.
  auto first = written_date_re->find_at(subject, 0);
  if (!first || !*first) return std::nullopt;
  return written_date_of(**first, trimmed);
}

// Punctuation around the span is ignored, so "(1950)." and "03/2024," both qualify, but
// "12/03/2024" does not because the patterns must cover all that remains. A pattern that fails to
// run counts as no match.
bool is_standalone_year_or_month_year(std::string_view span) {
  static constexpr std::string_view kPunctuation = "(),.:;[]";
  const std::string_view trimmed = trim_code_points(span, [](char32_t cp) {
    // The ASCII test must precede the narrowing cast: U+012E would otherwise shrink to 0x2E and be
    // trimmed as a full stop.
    return text::is_white_space(cp) || (cp < 0x80 && kPunctuation.find(static_cast<char>(cp)) != std::string_view::npos);
  });
  const text::Subject subject(trimmed);
  for (const text::Regex* re :
       {&standalone_year_re.get(), &month_year_numeric_re.get(), &month_year_written_re.get()}) {
    auto found = re->is_match(subject);
    if (found && *found) return true;
  }
  return false;
}

namespace pass1 {

// Reads look-alike letters as digits, so "l95O" becomes 1950. Empty input, any other character or
// a value beyond 32 bits gives nullopt, which keeps a failed reading apart from a real 0.
std::optional<std::uint32_t> normalize_ocr_digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c == 'I' || c == 'l' || c == '|') {
      digit = 1;
    } else if (c == 'O' || c == 'o') {
      digit = 0;
    } else {
      return std::nullopt;
    }
    value = value * 10 + digit;
    // Checking after every digit keeps the 64-bit value far from overflow, however long the input
    // is.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Appends one candidate for an already validated date, or nothing if the label search fails. The
// span is `start` to `end` as given, so a birth label found in front of it stays outside.
std::expected<void, Pass1Error> push_date_candidate(std::string_view text, std::uint64_t start, std::uint64_t end,
                                                    const CalendarDate& date, const CalendarDate& reference,
                                                    ClinicalDateMode mode, std::vector<RawCandidate>& out) {
  // The birth-date label must end right before the date: look no further
  // back than 35 bytes, so the cost per date stays constant.
  const std::uint64_t clamped = std::min<std::uint64_t>(start, text.size());
  // Moving back to a character boundary keeps the window from opening in the middle of an accented
  // letter; it may therefore be slightly longer than 35 bytes.
  const std::size_t window_start = text::floor_char_boundary(text, clamped > 35 ? clamped - 35 : 0);
  const text::Subject window(text.substr(window_start, clamped - window_start));
  auto birth_context = scan_any(*dob_context_re, window, kDetector);
  if (!birth_context) return std::unexpected(birth_context.error());

  RawCandidate c = rule_candidate(EntityKind::ClinicalDate, RiskTier::Indirect, start, end);
  // A birth label outranks `mode`: the date becomes an age bracket even when relative dates were
  // asked for.
  if (*birth_context) {
    c.kind = EntityKind::DobAge;
    c.replacement = format_age_bracket(date, reference);
  } else if (mode == ClinicalDateMode::Relative) {
    c.replacement = format_relative_date(date, reference);
  } else {
    c.replacement = format_month_year(date);
  }
  out.push_back(std::move(c));
  return {};
}

// Candidates come scan by scan, so the list is not sorted by position in the text.
Candidates detect_dates(std::string_view text, const CalendarDate& reference, ClinicalDateMode mode) {
  const text::Subject subject(text);
  std::vector<RawCandidate> out;

  // Scan 1: numeric dates, day first, or ISO year-month-day.
  auto numeric = scan_all(*numeric_date_re, subject, kDetector);
  if (!numeric) return std::unexpected(numeric.error());
  std::vector<std::size_t> numeric_starts;  // ascending: matches come left to right
  numeric_starts.reserve(numeric->size());
  for (const text::Match& m : *numeric) {
    // Recorded before the date is validated, so scan 2 also skips a plain-digit date that was
    // rejected here.
    numeric_starts.push_back(m.start());
    // Only one alternative of the pattern sets its groups: 1 to 3 hold day, month, year, and 4 to
    // 6 hold year, month, day.
    const bool day_first = m.group(1).has_value();
    const std::int64_t day = read_number_or_zero(m.str(text, day_first ? 1 : 6));
    const std::int64_t month = read_number_or_zero(m.str(text, day_first ? 2 : 5));
    const std::int64_t year = read_number_or_zero(m.str(text, day_first ? 3 : 4));
    const auto date = make_date(year, month, day);
    if (!date) continue;
    // An ISO date glued to its time ("2024-03-15T14:30") ends at its day:
    // the time stays in the text, as it does after a blank.
    const std::size_t end = day_first ? m.end() : m.group(6)->end;
    if (auto pushed = push_date_candidate(text, m.start(), end, *date, reference, mode, out); !pushed) {
      return std::unexpected(pushed.error());
    }
  }

  // Scan 2: birth dates with OCR look-alikes, the label outside the span.
  auto ocr = scan_all(*ocr_dob_date_re, subject, kDetector);
  if (!ocr) return std::unexpected(ocr.error());
  for (const text::Match& m : *ocr) {
    const auto g1 = m.group(1);
    const auto g3 = m.group(3);
    if (!g1 || !g3) continue;
    const std::string_view parts[3] = {m.str(text, 1), m.str(text, 2), m.str(text, 3)};
    const bool plain_digits = std::all_of(std::begin(parts), std::end(parts), [](std::string_view p) {
      return std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
    // A date of plain digits is scan 1's, unless scan 1 could not see it
    // because it is glued to its label ("ddn12/03/1950": no word boundary).
    if (plain_digits && std::binary_search(numeric_starts.begin(), numeric_starts.end(), g1->start)) continue;
    // Misread forms such as "dob l2/03/195O" arrive here and read as 12, 3 and 1950.
    const auto day = normalize_ocr_digits(parts[0]);
    const auto month = normalize_ocr_digits(parts[1]);
    const auto year = normalize_ocr_digits(parts[2]);
    if (!day || !month || !year) continue;
    const auto date = make_date(*year, *month, *day);
    if (!date) continue;
    // The pattern itself requires a birth label, so the kind is fixed without looking back, and
    // `mode` plays no part.
    RawCandidate c = rule_candidate(EntityKind::DobAge, RiskTier::Indirect, g1->start, g3->end);
    c.replacement = format_age_bracket(*date, reference);
    out.push_back(std::move(c));
  }

  // Scan 3: written dates ("12 mars 2024", "1er avril 1950").
  auto written = scan_all(*written_date_re, subject, kDetector);
  if (!written) return std::unexpected(written.error());
  for (const text::Match& m : *written) {
    const auto date = written_date_of(m, text);
    if (!date) continue;
    // The match starts at the day, so the look-back sees the text before it: "née le 12 mars 1950"
    // becomes an age bracket.
    if (auto pushed = push_date_candidate(text, m.start(), m.end(), *date, reference, mode, out); !pushed) {
      return std::unexpected(pushed.error());
    }
  }
  return out;
}

}  // namespace pass1
}  // namespace quorvel::core
