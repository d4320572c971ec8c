/*
 * Checks the way from a detected mention to the clean text: the keys made from names, the tags a
 * TagAllocator gives out, the spans built by assign_tags_with_pack, and the text made by
 * render_clean_text. An allocator remembers the names it has seen, so the rows of a tag table
 * depend on the rows above them and cannot be reordered freely. The pack decides how kinds are
 * grouped and numbered, which is why the same mention can expect different tags under different
 * packs. The render test builds its spans by hand, so it can also use ranges that do not fit the
 * text.
 */
#include <quorvel/core/render.hpp>
#include <quorvel/core/tagger.hpp>

#include "scrub_test_support.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quorvel::core {
namespace {

using namespace testing;
using tagger::TagAllocator;

// The range stays 0..0 because tag_for is given the mention's text separately. A label can change
// the tag word: a doctor labelled "GP" is numbered as GP and not as DOCTOR.
RawCandidate of_kind(EntityKind kind, std::optional<std::string> label = std::nullopt) {
  RawCandidate c = candidate(kind, 0, 0);
  c.label = std::move(label);
  return c;
}

// One row of a tag table. A label written as {} means none.
struct Mention {
  std::string_view text;
  EntityKind kind;
  std::optional<std::string> label = std::nullopt;
  std::string tag;
};

// One allocator serves the whole list and is new on each call, so numbers start again at 1 for
// each table. A null cfg means tagging without a pack.
void expect_tags(const packs::MergedPackConfig* cfg, const std::vector<Mention>& mentions) {
  TagAllocator tags;
  for (const auto& m : mentions)
    EXPECT_EQ(tags.tag_for(m.text, of_kind(m.kind, m.label), cfg), m.tag) << m.text;
}

TEST(Tagger, Keys) {
  // Keys ignore case, accents, outer blanks and the length of inner gaps, tabs included, so
  // different spellings of a name meet in one key.
  EXPECT_EQ(tagger::normalize_key(" Dr.  Jean \t DUPONT "), "dr. jean dupont");
  EXPECT_EQ(tagger::normalize_key("M\u00e9ni\u00e8re"), "meniere");
  EXPECT_EQ(tagger::strip_honorific("Prof. Dr. Marie Lambert"), "marie lambert");
  // The order of titles matters: "Prof. Dr." loses both, but "Dr. Prof." loses only the first. A
  // title without a blank after it is not removed, as "Mme.Dupont" shows.
  EXPECT_EQ(tagger::strip_honorific("Dr. Prof. Lambert"), "prof. lambert");
  EXPECT_EQ(tagger::strip_honorific("Mme.Dupont"), "mme.dupont");
  EXPECT_EQ(tagger::surname_token("Dr. Anne Van Loo"), "loo");
  // A blank name gives an empty key, not an error.
  EXPECT_EQ(tagger::surname_token("  "), "");
}

TEST(Tagger, PatientsShareOneTagUnderTheMedicalPack) {
  const auto medical = pack("medical", "be-gp");
  const auto general = pack("general");
  // An unlabelled person whose name matches the patient becomes [PATIENT] too. The label "PERSON"
  // prevents that link and gives the same name a number of its own.
  expect_tags(&medical, {{"Jean DUPONT", EntityKind::PatientName, {}, "[PATIENT]"},
                         {"Monsieur Dupont", EntityKind::PatientName, {}, "[PATIENT]"},
                         {"Jean Dupont", EntityKind::PersonName, {}, "[PATIENT]"},
                         {"Jean Dupont", EntityKind::PersonName, "PERSON", "[PERSON_1]"}});
  // Under the general pack patients are PERSON buckets by surname; the
  // person rule counts with the same counter, so another person never gets
  // the patient's number.
  expect_tags(&general, {{"Jean DUPONT", EntityKind::PatientName, {}, "[PERSON_1]"},
                         {"Monsieur Dupont", EntityKind::PatientName, {}, "[PERSON_1]"},
                         {"Lucas Bernard", EntityKind::PersonName, "PERSON", "[PERSON_2]"},
                         {"Anne Peeters", EntityKind::PatientName, {}, "[PERSON_3]"}});
}

TEST(Tagger, DoctorsAndPersons) {
  const auto medical = pack("medical", "be-gp");
  // GP, DOCTOR, PERSON and RELATIVE each have their own counter. A bare "Martin" finds the GP seen
  // earlier by surname, even as a person, and first names are not compared: Claire and Paul Durand
  // share [PERSON_1]. "Dr. Simon" has already taken [DOCTOR_1], so the lone title gets 2.
  expect_tags(&medical, {{"Dr. Martin", EntityKind::DoctorName, "GP", "[GP_1]"},
                         {"Dr. Lef\u00e8vre", EntityKind::DoctorName, "GP", "[GP_2]"},
                         {"Dr. Simon", EntityKind::DoctorName, {}, "[DOCTOR_1]"},
                         {"Martin", EntityKind::DoctorName, {}, "[GP_1]"},
                         {"Martin", EntityKind::PersonName, {}, "[GP_1]"},
                         {"Claire Durand", EntityKind::PersonName, {}, "[PERSON_1]"},
                         {"Paul Durand", EntityKind::PersonName, {}, "[PERSON_1]"},
                         {"Lucas Bernard", EntityKind::PersonName, {}, "[PERSON_2]"},
                         {"Marc Dubois", EntityKind::RelativeName, {}, "[RELATIVE_1]"},
                         {"Anne Dubois", EntityKind::RelativeName, {}, "[RELATIVE_1]"},
                         // No blank after the title: it is the surname key itself.
                         {"Dr.", EntityKind::DoctorName, {}, "[DOCTOR_2]"}});
}

TEST(Tagger, FixedAndNumberedKinds) {
  const auto medical = pack("medical", "be-gp");
  RawCandidate child = of_kind(EntityKind::DobAge);
  // A replacement already on the candidate is returned as it is, ahead of the [AGE] this pack
  // gives other birth dates.
  child.replacement = "[AGE: child]";
  TagAllocator tags;
  EXPECT_EQ(tags.tag_for("12/03/2015", child, &medical), "[AGE: child]");
  EXPECT_EQ(tags.tag_for("Liège", of_kind(EntityKind::Municipality), &medical), "[MUNICIPALITY_1]");
  // "chu  liege" gets the letter of "CHU Liège" because both have the same key. IBAN, date and age
  // tags carry no number, so separate mentions look alike in the clean text.
  expect_tags(&medical, {{"CHU Li\u00e8ge", EntityKind::Hospital, {}, "[HOSPITAL_A]"},
                         {"chu  liege", EntityKind::Hospital, {}, "[HOSPITAL_A]"},
                         {"Clinique Saint-Jean", EntityKind::Hospital, {}, "[HOSPITAL_B]"},
                         {"BE71 0961", EntityKind::Iban, {}, "[IBAN]"},
                         {"10/03/2026", EntityKind::ClinicalDate, {}, "[DATE]"},
                         {"12/03/1950", EntityKind::DobAge, {}, "[AGE]"},
                         {"Acme", EntityKind::Employer, {}, "[EMPLOYER_1]"},
                         {"ACME", EntityKind::Employer, {}, "[EMPLOYER_1]"}});
  expect_tags(nullptr, {{"10/03/2026", EntityKind::ClinicalDate, {}, "[DATE]"}});
  const auto general = pack("general");
  // The general pack numbers birth dates by their text, so the first date gets 1 again after
  // another was seen.
  expect_tags(&general, {{"12/03/1950", EntityKind::DobAge, {}, "[DOB_1]"},
                         {"01/01/1960", EntityKind::DobAge, {}, "[DOB_2]"},
                         {"12/03/1950", EntityKind::DobAge, {}, "[DOB_1]"}});
  const auto school = pack("school");
  // Under the school pack an organization and a school name share one set of numbers, and the
  // accent and case differences do not split them.
  expect_tags(&school, {{"Athénée Royal", EntityKind::Organization, {}, "[SCHOOL_1]"},
                        {"athenee royal", EntityKind::SchoolName, {}, "[SCHOOL_1]"},
                        {"Lycée Molière", EntityKind::SchoolName, {}, "[SCHOOL_2]"}});
}

TEST(Tagger, HospitalLettersGoOnAfterZ) {
  // Counts as spreadsheet columns do, with no zero digit. For 52 the first letter is 52 / 26 - 1 =
  // 1, B, and the last is 52 % 26 = 0, A.
  EXPECT_EQ(tagger::hospital_letters(0), "A");
  EXPECT_EQ(tagger::hospital_letters(25), "Z");
  EXPECT_EQ(tagger::hospital_letters(26), "AA");
  EXPECT_EQ(tagger::hospital_letters(27), "AB");
  EXPECT_EQ(tagger::hospital_letters(52), "BA");
  TagAllocator tags;
  std::set<std::string> seen;
  // Sixty names run well past Z; a tag given out twice would make the set smaller than 60.
  for (int i = 0; i < 60; ++i)
    seen.insert(tags.tag_for("Hospital " + std::to_string(i), of_kind(EntityKind::Hospital), nullptr));
  EXPECT_EQ(seen.size(), 60u);
}

TEST(SpanAssignment, OrderOffsetsAndIds) {
  const std::string text = "\u00e9 Marie Dubois et Jean Lambert";
  auto marie = over(text, "Marie Dubois", EntityKind::PersonName);
  auto jean = over(text, "Jean Lambert", EntityKind::PersonName);
  // The candidates go in backwards, yet spans and numbers must follow the text. The é takes two
  // bytes but one UTF-16 unit, so "Marie" starts at byte 3 and unit 2.
  auto spans = tagger::assign_tags_with_pack(text, {jean, marie}, nullptr);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].start_byte, 3u);
  EXPECT_EQ(spans[0].start_utf16, 2u);
  EXPECT_EQ(spans[0].replacement, "[PERSON_1]");
  EXPECT_EQ(spans[1].replacement, "[PERSON_2]");
  EXPECT_NE(spans[0].id, spans[1].id);
  // The length of a UUID in its usual text form, hyphens included.
  EXPECT_EQ(spans[0].id.size(), 36u);
  EXPECT_TRUE(spans[0].active && spans[1].active);
}

TEST(SpanAssignment, PreRegistrationFindsLaterMentions) {
  // The person mentions come first in the text, the student and teacher
  // headers after them: pre-registration still lets them find each other.
  const std::string text = "Emma Claes, Claes, Dupuis. Student: Emma Claes. Student: Lucas Claes. Teacher: Mme Dupuis.";
  const auto school = pack("school");
  // In text order the spans are: 0 to 2 the three loose names, 3 and 4 the students, 5 the
  // teacher. The final 1 in an over call picks the second occurrence.
  auto spans = tagger::assign_tags_with_pack(
      text,
      {over(text, "Emma Claes", EntityKind::PersonName), over(text, "Claes", EntityKind::PersonName, SpanSource::Pass1, 1, 1),
       over(text, "Dupuis", EntityKind::PersonName), over(text, "Emma Claes", EntityKind::StudentName, SpanSource::Pass1, 1, 1),
       over(text, "Lucas Claes", EntityKind::StudentName), over(text, "Mme Dupuis", EntityKind::TeacherName)},
      &school);
  ASSERT_EQ(spans.size(), 6u);
  const std::string emma = spans[3].replacement;
  EXPECT_EQ(spans[0].replacement, emma);  // via the token emma; claes is ambiguous
  // Two students with one surname must stay apart.
  EXPECT_NE(spans[4].replacement, emma);
  // "Claes" fits both students, so it falls back to a person tag; the number is left open.
  EXPECT_EQ(spans[1].replacement.substr(0, 8), "[PERSON_");
  EXPECT_EQ(spans[2].replacement, spans[5].replacement);  // the teacher's surname
}

TEST(SpanAssignment, GuardianSurnameMakesStudentTokenAmbiguous) {
  const std::string text = "Marc Claes; Emma Claes; Claes";
  const auto school = pack("school");
  // The 2 picks the lone "Claes" at the end. It could mean the guardian or the student, so it must
  // not take the student's tag; which tag it does get is not fixed.
  auto spans = tagger::assign_tags_with_pack(
      text,
      {over(text, "Marc Claes", EntityKind::GuardianName), over(text, "Emma Claes", EntityKind::StudentName),
       over(text, "Claes", EntityKind::PersonName, SpanSource::Pass1, 1, 2)},
      &school);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_NE(spans[2].replacement, spans[1].replacement);
}

// Sets only the range, tag and active flag, and accepts impossible ranges on purpose.
DetectedSpan rendered(std::uint64_t s, std::uint64_t e, std::string rep, bool active = true) {
  DetectedSpan d;
  d.start_byte = s;
  d.end_byte = e;
  d.replacement = std::move(rep);
  d.active = active;
  return d;
}

TEST(Render, CleanText) {
  const std::string text = "abcdefghij";
  struct Case {
    const char* what;
    std::vector<DetectedSpan> spans;
    std::string clean;
  };
  // In the overlap case [A] hides 0..5 and [B] the remaining 5..8, so only "ij" is left. A span
  // wholly inside an earlier one adds no tag. Ranges that are inverted or run past the ten bytes
  // are skipped whole and not clamped, so the text stays as it was.
  const Case cases[] = {
      {"no spans", {}, "abcdefghij"},
      {"out of order", {rendered(6, 8, "[Y]"), rendered(0, 2, "[X]")}, "[X]cdef[Y]ij"},
      {"inactive stays", {rendered(0, 2, "[X]", false)}, "abcdefghij"},
      {"overlap: the rest of the later span is hidden too", {rendered(3, 8, "[B]"), rendered(0, 5, "[A]")},
       "[A][B]ij"},
      {"inside an earlier one", {rendered(0, 5, "[A]"), rendered(1, 3, "[B]")}, "[A]fghij"},
      {"beyond the text", {rendered(8, 20, "[A]")}, "abcdefghij"},
      {"inverted", {rendered(5, 2, "[A]")}, "abcdefghij"},
      {"empty span inserts", {rendered(4, 4, "[E]")}, "abcd[E]efghij"},
  };
  for (const auto& c : cases) EXPECT_EQ(tagger::render_clean_text(text, c.spans), c.clean) << c.what;

  // A span from outside that ends inside a character covers it whole.
  const std::string accented = "x\u00e9y";
  // é fills bytes 1 and 2, so the end moves from 2 to 3; otherwise half a character would remain
  // before "y".
  EXPECT_EQ(tagger::render_clean_text(accented, std::vector{rendered(1, 2, "[E]")}), "x[E]y");
}

}  // namespace
}  // namespace quorvel::core
