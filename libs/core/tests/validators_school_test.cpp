// School steps of the validator pass: student numbers, birth dates, class
// codes, portal addresses and labelled school fields.

#include "pass1/validators_school.hpp"

#include "validators_test_support.hpp"

#include <random>
#include <string>
#include <vector>

namespace quorvel::core::pass1 {
namespace {

using testing::detections;
using testing::expect_detections;
using testing::Found;
using enum EntityKind;

// A12B is accepted and ABCD refused: letters may appear, but a number without any digit does not
// count. When a long number runs on into another letter, no shortened part of it is reported
// either.
TEST(SchoolValidators, StudentNumbers) {
  expect_detections({
      {"school_student_id", "Student ID: 4521.", {{StudentId, "4521"}}},
      {"school_student_id", "Leerlingnummer 2023-0457,", {{StudentId, "2023-0457"}}},
      {"school_student_id", "N° d'élève : A12B", {{StudentId, "A12B"}}},
      {"school_student_id", "Student ID: ABCD", {}},
      {"school_student_id", "Student ID: 4", {}},
      // 23 characters running straight into a further letter: part of a word.
      {"school_student_id", "Student ID: 12345678901234567890123x", {}},
      {"school_student_id", "Student ID: 12345678901234567890123 x", {{StudentId, "12345678901234567890123"}}},
  });
}

// The range covers the date alone, without the label or linking words such as "le" and "on". Dates
// are kept as written, so 12/03/2015 is not resolved into day and month here.
TEST(SchoolValidators, BirthDates) {
  expect_detections({
      {"school_dob", "Né le 3 mars 2015", {{DobAge, "3 mars 2015"}}},
      {"school_dob", "DOB: 12/03/2015", {{DobAge, "12/03/2015"}}},
      {"school_dob", "Born on March 3rd, 2015", {{DobAge, "March 3rd, 2015"}}},
      {"school_dob", "Geboortedatum: 3 mei 2015", {{DobAge, "3 mei 2015"}}},
  });
}

// A label may be followed by a colon or only by a space, and the two forms are searched
// separately, which is why one text can yield codes from both. The found value then has to pass
// the rule tested in ClassCodeRule, where school years such as 2023-2024 are refused.
TEST(SchoolValidators, ClassCodes) {
  expect_detections({
      {"school_class", "Class: 3B", {{ClassCode, "3B"}}},
      {"school_class", "Class: A", {{ClassCode, "A"}}},
      {"school_class", "Klas: CM", {{ClassCode, "CM"}}},
      {"school_class", "Class: Mrs Smith", {}},
      {"school_class", "Class: ABCD", {}},
      {"school_class", "Class: 2023-2024", {}},
      {"school_class", "Class: 14/20", {}},
      {"school_class", "Class: 14 / 20", {}},
      // The colon form stops before the next field; the space form then finds Room 12.
      {"school_class", "Class: 5B Room 12", {{ClassCode, "5B"}, {ClassCode, "12"}}},
      {"school_class", "Class 3B and Klas 5A", {{ClassCode, "3B"}, {ClassCode, "5A"}}},
      {"school_class", "Class of 2024", {}},
      {"school_class", "Class 2024", {}},
  });
}

// The colon form is the more lenient one: a single letter such as A counts only there. Bare years
// are refused from some point after 1899, which still passes as a code. A year range is refused
// only when it is the whole value, so 2023-2024b is accepted, and it may be written with a hyphen,
// slash or en dash, with or without blanks.
TEST(SchoolValidators, ClassCodeRule) {
  struct Case {
    std::string_view value;
    bool colon_form;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"3B", true, true},       {"3B", false, true},        {"A", true, true},       {"A", false, false},
      {"A-B", true, true},      {"ABCD", true, false},      {"ab", true, false},     {"  ", true, false},
      {"2024", true, false},    {"2023-24", true, false},   {"2023 / 2024", true, false},
      {"2023–2024", true, false}, {"1899", true, true},     {"2023-2024b", true, true},
  };
  for (const Case& c : cases) {
    auto valid = is_valid_school_class_code(c.value, c.colon_form);
    // The rule returns a result that may hold an error instead of a verdict, so this check must
    // come before the dereference.
    ASSERT_TRUE(valid.has_value());
    EXPECT_EQ(*valid, c.valid) << '"' << c.value << "\" colon form " << c.colon_form;
  }
}

// A portal host counts with or without a scheme in front. Closing punctuation such as the final
// full stop or ");" stays outside the range, while a path is part of it.
TEST(SchoolValidators, PortalAddresses) {
  expect_detections({
      {"school_portal_url", "Log in at https://school.smartschool.be/login.",
       {{UrlToken, "https://school.smartschool.be/login"}}},
      {"school_portal_url", "(see demo.pronote.net);", {{UrlToken, "demo.pronote.net"}}},
      {"school_portal_url", "https://example.org/page", {}},
  });
}

// The portal scanner must find exactly what the portal pattern finds.
TEST(SchoolValidators, PortalScannerMatchesThePattern) {
  // The long s "ſ" is there because Unicode case folding equates it with "s". A scanner that folds
  // ASCII letters only would part from a pattern that uses Unicode folding on such input. The
  // pieces also hold a lone \xff, which is malformed UTF-8, and separators that can break a host
  // name.
  const std::vector<std::string> pieces = {"a", "Z", "0", "-", ".", "/", ":", " ", "_", "(", "é", "\xff", "ſ",
                                           "http", "https://", "http://", "smartschool", "PRONOTE", "magister",
                                           "powerschool", "be", "x."};
  std::vector<std::string> texts = {"https://a.smartschool.be/x?y=1", "a..smartschool.be", "x-smartschool.be",
                                    "a.smartschool.be.", "smartschool.", "é-x.pronote.net", "xhttp://a.magister.nl",
                                    "http://smartschool", "ſmartſchool.be", "a.b_smartschool.be/x"};
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> count(0, 16);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int i = 0; i < 5000; ++i) {
    std::string t;
    // The piece count is drawn once, when the loop starts, and may be zero.
    for (std::size_t n = count(rng); n > 0; --n) t += pieces[pick(rng)];
    texts.push_back(t);
  }
  auto ranges = [](const MatchList& matches) {
    EXPECT_TRUE(matches.has_value());
    std::vector<text::ByteRange> out;
    if (matches) {
      for (const text::Match& m : *matches) out.push_back(m.range());
    }
    return out;
  };
  for (const std::string& t : texts) {
    const text::Subject subject(t);
    // Both searches run on the same Subject, and the first difference ends the test with the text
    // that caused it.
    ASSERT_EQ(ranges(find_school_portal_matches(subject)), ranges(SCHOOL_PORTAL_URL_RE->find_all(subject)))
        << "text: " << t;
  }
}

// A value ends at a pipe, comma, tab, double hyphen or run of blanks, while a single blank stays
// inside it, as in "Emma Dupont". The padding after a label is left out, and "Teacher: 12" is
// refused as a name. The labelled school is expected twice because two searches report the same
// range and nothing in this pass removes duplicates.
TEST(SchoolValidators, LabelledFieldsOnOneLine) {
  expect_detections({
      {"school_headers", "Student: Emma Dupont | Class: 3B", {{StudentName, "Emma Dupont"}}},
      {"school_headers", "Student: Emma Dupont, born 2015", {{StudentName, "Emma Dupont"}}},
      {"school_headers", "Student: Emma Dupont\tTeacher: Mr Claes",
       {{StudentName, "Emma Dupont"}, {TeacherName, "Mr Claes"}}},
      {"school_headers", "Pupil Name:   Emma Dupont   Grade 4", {{StudentName, "Emma Dupont"}}},
      {"school_headers", "Parent/Guardian: Marc Dupont -- Phone 0470", {{GuardianName, "Marc Dupont"}}},
      {"school_headers", "Teacher: 12", {}},
      {"school_headers", "School: Athénée Royal de Bruxelles",
       {{SchoolName, "Athénée Royal de Bruxelles"}, {SchoolName, "Athénée Royal de Bruxelles"}}},
      {"school_headers", "She moved to Riverside Academy last year.", {{SchoolName, "Riverside Academy"}}},
      {"school_headers", "Tel: +32 2 123 45 67", {{Phone, "+32 2 123 45 67"}}},
      // A label inside running text is not a field.
      {"school_headers", "the student: Emma", {}},
  });
  // A value cut at 80 characters on a blank, then two blanks and the same
  // label: the search resumes inside the run of blanks, which still counts.
  const std::string cut(79, 'a');
  // The 79 letters and one blank fill the 80 characters, and the value is reported without that
  // blank. Two of the three blanks are then left before the second label; if they no longer
  // counted as a field separator, Bob Smith would be missed.
  EXPECT_EQ(detections("Student: " + cut + "   Student: Bob Smith", {"school_headers"}),
            (std::vector<Found>{{StudentName, cut}, {StudentName, "Bob Smith"}}));
  // The school pattern and the phone key can both report one number.
  EXPECT_EQ(detections("Tel: +32 2 123 45 67", {"school_headers", "phone"}),
            (std::vector<Found>{{Phone, "+32 2 123 45 67"}, {Phone, "+32 2 123 45 67"}}));
}

TEST(SchoolValidators, StepsRunInOrderAndArePinned) {
  const std::string text =
      "Student: Emma Dupont | Class: 3B | DOB: 12/03/2015 | Student ID: 4521 | portal: x.magister.net";
  // The keys are listed in the reverse of the expected output, and the text has yet another order.
  // The result can therefore come only from the fixed order of the steps.
  const auto candidates = testing::run_validators(
      text, testing::config_with({"school_headers", "school_portal_url", "school_class", "school_dob",
                                  "school_student_id"}));
  EXPECT_EQ(testing::found_in(text, candidates),
            (std::vector<Found>{{StudentId, "4521"},
                                {DobAge, "12/03/2015"},
                                {ClassCode, "3B"},
                                {UrlToken, "x.magister.net"},
                                {StudentName, "Emma Dupont"}}));
  for (const RawCandidate& c : candidates) {
    // Pinning follows the step and not the kind: generic_dob reports the same DobAge kind
    // unpinned, as CandidateFieldsFollowTheStep checks.
    EXPECT_TRUE(c.pinned);
    EXPECT_EQ(c.source, SpanSource::Pass1);
    EXPECT_EQ(c.confidence, 1.0f);
    EXPECT_FALSE(c.replacement.has_value());
    const bool indirect = c.kind == DobAge || c.kind == ClassCode || c.kind == SchoolName;
    EXPECT_EQ(c.risk, indirect ? RiskTier::Indirect : RiskTier::Direct) << entity_kind_name(c.kind);
  }
}

}  // namespace
}  // namespace quorvel::core::pass1
