/*
 * Tests of the header step, which finds names, record numbers and institutions from labels, titles
 * and layout. Many tests run detect_headers_and_entities through headers() and compare rows in the
 * order found; others call the narrower functions beside it, such as trim_header_value and
 * detect_name_lines. Rows may repeat or overlap, since one piece of text can be reported by more
 * than one step. Distances and minimum lengths are counted in bytes of UTF-8, so an accented
 * letter counts twice.
 */
#include "pass1/headers.hpp"
#include "pass1/name_lines.hpp"
#include "pass1_candidate_rows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel::core::pass1 {
namespace {

using testing::Row;
using testing::rows;

constexpr EntityKind kPatient = EntityKind::PatientName;
constexpr EntityKind kDoctor = EntityKind::DoctorName;
constexpr EntityKind kPerson = EntityKind::PersonName;
constexpr EntityKind kDossier = EntityKind::DossierId;
constexpr EntityKind kHospital = EntityKind::Hospital;
constexpr EntityKind kEmployer = EntityKind::Employer;
constexpr EntityKind kHeaderFooter = EntityKind::OtherPii;

struct Case {
  std::string text;
  std::vector<Row> expected;
};

// Uses EXPECT because a fatal assertion can only return from a void function. A failed scan yields
// an empty list, so the caller goes on to its comparison without reading a missing value.
std::vector<Row> headers(const std::string& text) {
  auto result = detect_headers_and_entities(text);
  EXPECT_TRUE(result.has_value());
  return result ? rows(text, *result) : std::vector<Row>{};
}

// The label must open its line, and the value ends at a stop mark such as a comma, a bar or NISS.
// A dossier number also needs a digit and a clean end: 123-456789é is dropped whole, not cut back
// to 123-456789.
TEST(Pass1Headers, LabelledFields) {
  const std::vector<Case> cases = {
      {"Patient : DUPONT Jean, né le 12/03/1950", {{kPatient, "DUPONT Jean"}}},
      {"Patiënt: Jan Claes   | Dossier: 123", {{kPatient, "Jan Claes"}}},
      {"Pat.: Marie Peeters NISS 85.07.30-033.28", {{kPatient, "Marie Peeters"}}},
      {"Nom: X", {}},                        // one byte
      {"Nom: 12345", {}},                    // no letter
      {"Concerne: (NISS 85.07.30-033.28)", {}},  // the stop mark leaves nothing
      {"Le patient: Jan Claes", {}},         // the label must open the line
      {"Dossier: AB-12345", {{kDossier, "AB-12345"}}},
      {"Réf.: ABCDEF", {}},                  // no digit
      {"Mutualiteit: 123-456789é", {}},      // runs on into a letter
      {"N° affiliation 123/4567", {{kDossier, "123/4567"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(headers(c.text), c.expected) << c.text;
}

TEST(Pass1Headers, DoctorsAndTheirSpecialty) {
  const std::vector<Case> cases = {
      {"Dr. Jean Dupont, cardiologue", {{kDoctor, "Dr. Jean Dupont", "CARDIOLOGIST"}}},
      {"Dr. Jean Dupont", {{kDoctor, "Dr. Jean Dupont"}}},
      {"Prof. Dr. A. van der Berg", {{kDoctor, "Prof. Dr. A. van der Berg"}}},
      // The titled name (step 3) and the field value (step 4), both GP
      // through the field label.
      {"Huisarts: Dr. Claes", {{kDoctor, "Dr. Claes", "GP"}, {kDoctor, "Dr. Claes", "GP"}}},
      {"Médecin traitant : Marc Lambert, Namur", {{kDoctor, "Marc Lambert", "GP"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(headers(c.text), c.expected) << c.text;
}

TEST(Pass1Headers, SpecialtyContextIsBoundedAroundTheName) {
  // The piece must lie within 60 bytes after the name or 40 bytes before it.
  const std::vector<Row> labelled = {{kDoctor, "Dr. Jean Dupont", "CARDIOLOGIST"}};
  const std::vector<Row> plain = {{kDoctor, "Dr. Jean Dupont"}};
  // Only the first nine bytes, cardiolog, have to fit: 51 + 9 = 60 is inside, 52 + 9 = 61 is not.
  // The whole word would already end at 62 in the first case.
  EXPECT_EQ(headers("Dr. Jean Dupont" + std::string(51, '.') + "cardiologue"), labelled);
  EXPECT_EQ(headers("Dr. Jean Dupont" + std::string(52, '.') + "cardiologue"), plain);
  // Before the name the distance counts from the start of the word: 11 + 29 = 40 is the last that
  // fits, and one dot more cuts off the first letter.
  EXPECT_EQ(headers("cardiologue" + std::string(29, '.') + "Dr. Jean Dupont"), labelled);
  EXPECT_EQ(headers("cardiologue" + std::string(30, '.') + "Dr. Jean Dupont"), plain);
}

// A word for a relative or contact in the 40 bytes before the salutation adds the PERSON mark,
// even as part of another word. The word contactpersoon has 14 bytes, so 26 blanks make 40 and
// still count, while 27 make 41.
TEST(Pass1Headers, SalutationsNearARelativeAreMarked) {
  const std::vector<Case> cases = {
      {"Mme Dupont", {{kPerson, "Mme Dupont"}}},
      {"son épouse Mme Dupont", {{kPerson, "Mme Dupont", "PERSON"}}},
      {"Marie Mme Dupont", {{kPerson, "Mme Dupont", "PERSON"}}},  // "mari" inside Marie
      {"De heer Jan van den Broeck", {{kPerson, "De heer Jan van den Broeck"}}},
      {"contactpersoon" + std::string(26, ' ') + "Mevr. Peeters", {{kPerson, "Mevr. Peeters", "PERSON"}}},
      {"contactpersoon" + std::string(27, ' ') + "Mevr. Peeters", {{kPerson, "Mevr. Peeters"}}},  // beyond 40 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(headers(c.text), c.expected) << c.text;
}

// One place can be reported twice, by its full name and by its abbreviation, and CHIREC even gives
// two equal rows. For a school only the name is covered, not the word before it.
TEST(Pass1Headers, HospitalsAndSchools) {
  const std::vector<Case> cases = {
      {"CHU Liège", {{kHospital, "CHU Liège"}, {kHospital, "CHU"}}},
      {"CHIREC", {{kHospital, "CHIREC"}, {kHospital, "CHIREC"}}},
      {"Synlab", {{kHospital, "Synlab"}}},
      {"UZ Leuven", {{kHospital, "UZ Leuven"}}},
      {"école Saint-Joseph", {{kEmployer, "Saint-Joseph"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(headers(c.text), c.expected) << c.text;
  const auto found = detect_headers_and_entities("CHU Liège");
  ASSERT_TRUE(found.has_value());
  for (const RawCandidate& c : *found) {
    EXPECT_EQ(c.risk, RiskTier::Indirect);
    EXPECT_FALSE(c.pinned);
  }
}

TEST(Pass1Headers, StepsComeInTheirFixedOrder) {
  // The letter opens with Synlab, which comes out last: rows follow the steps, not the text.
  const std::string letter =
      "Synlab\n"
      "Patient: DUPONT Jean\n"
      "Dossier: 2024-0042\n"
      "Mme Dupont\n"
      "JANSSENS Marie\n"
      "Née le 03/04/1961\n"
      "Dr. Claes";
  const auto result = detect_headers_and_entities(letter);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(rows(letter, *result), (std::vector<Row>{{kPatient, "DUPONT Jean"},
                                                     {kPatient, "JANSSENS Marie"},
                                                     {kDoctor, "Dr. Claes"},
                                                     {kPerson, "Mme Dupont"},
                                                     {kDossier, "2024-0042"},
                                                     {kHospital, "Synlab"}}));
  // Names found by a patient label, above a birth date or by a doctor's title are pinned; the
  // salutation, the dossier number and the laboratory are not.
  const std::vector<bool> pinned = {true, true, true, false, false, false};
  for (std::size_t i = 0; i < result->size(); ++i) EXPECT_EQ((*result)[i].pinned, pinned[i]) << i;
}

// The value is cut at the first stop mark, and the blanks and punctuation before the cut go too.
// An empty result is a normal outcome, not an error. The 100,000 blanks in the last case stay
// because a word follows them.
TEST(Pass1Headers, TrimHeaderValue) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DUPONT Jean, né le 12/03/1950", "DUPONT Jean"},
      {"Jan Claes   \r", "Jan Claes"},
      {"  Jan Claes", "  Jan Claes"},  // leading white space stays
      {"Jan Claes NISS 85.07.30", "Jan Claes"},
      {"Jan Claes Né le 1/1/1950", "Jan Claes"},
      {"Jan Claes geb. 1950", "Jan Claes"},
      {"Renée Claes", "Renée Claes"},  // "Née" only as a word of its own
      {"(NISS 85.07.30)", ""},
      {"Jan" + std::string(100000, ' ') + "Claes  \t, né", "Jan" + std::string(100000, ' ') + "Claes"},
  };
  for (const auto& [value, expected] : cases) {
    const auto trimmed = trim_header_value(value);
    ASSERT_TRUE(trimmed.has_value());
    EXPECT_EQ(*trimmed, expected) << value;
  }
}

// The text is searched for pieces of specialty names, and row order matters because neurologue
// also contains urolog. Lower-casing ASCII alone would leave É as it is and miss two of these
// cases. A specialty that is not listed gives no value.
TEST(Pass1Headers, InferSpecialtyRole) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"neurologue", "NEUROLOGIST"},  // before the urolog row
      {"Dr X, urologue", "UROLOGIST"},
      {"Cardioloog", "CARDIOLOGIST"},
      {"MÉDECIN TRAITANT", "GP"},  // full lower-casing of É
      {"NÉPHROLOGUE", "NEPHROLOGIST"},
      {"gastro-entérologue", "GASTROENTEROLOGIST"},
      {"chirurgien", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(infer_specialty_role(text), expected) << text;
}

// ---- name lines above birth-date lines -------------------------------------

std::vector<Row> name_lines(const std::string& text) {
  auto result = detect_name_lines(text);
  EXPECT_TRUE(result.has_value());
  return result ? rows(text, *result) : std::vector<Row>{};
}

// The next non-blank line on the same page must open with the birth date, and the line itself must
// look like a name: here two to four words pass, one and six do not. Words need a capital unless
// they are particles such as van, der or ben.
TEST(Pass1NameLines, NameAboveBirthDate) {
  const std::vector<Case> cases = {
      {"JANSSENS Marie\nNée le 03/04/1961", {{kPatient, "JANSSENS Marie"}}},
      {"Jan van der Berg\nGeboren op 1/2/1960", {{kPatient, "Jan van der Berg"}}},
      {"Mohamed ben Ali\nNé le 5/6/1970", {{kPatient, "Mohamed ben Ali"}}},
      {"  ÉLODIE Lefèvre \r\n\n   né(e) le 1/1/1980", {{kPatient, "ÉLODIE Lefèvre"}}},  // trimmed, blank line dropped
      {"FONCTION RÉNALE\nNé le 1/1/1960", {}},  // a heading after folding
      {"BILAN LIPIDIQUE\nNé le 1/1/1960", {}},
      {"Rue Haute\nNé le 1/1/1960", {}},         // street prefix
      {"Nom: Dupont Jean\nNé le 1/1/1960", {}},  // colon
      {"Dupont Jean 2e\nNé le 1/1/1960", {}},    // digit
      {"Jean\nNé le 1/1/1960", {}},              // one word
      {"Jan Piet Joris Korneel Anna Bert\nNé le 1/1/1960", {}},  // six words
      {"Dupont jean\nNé le 1/1/1960", {}},       // lower-case word that is no particle
      {"JANSSENS Marie\nLe patient est né le 1/1/1960", {}},     // the date line must open with it
      {"JANSSENS Marie\fNée le 03/04/1961", {}},  // pages are never paired
  };
  for (const Case& c : cases) EXPECT_EQ(name_lines(c.text), c.expected) << c.text;
}

// ---- running headers and footers -------------------------------------------

std::vector<Row> header_footer(const std::string& text) { return rows(text, detect_header_footer_lines(text)); }

TEST(Pass1HeaderFooter, LineOnSeveralPagesIsMarkedEverywhere) {
  const std::string header = "Patient: DUPONT Jean - Dossier 12345";
  // The line stands alone on two pages and inside a sentence on the third. Once a line qualifies,
  // the search covers the whole text, so the third copy is found too.
  const std::string text = header + "\nPremière page\f  " + header + "  \nDeuxième page\fVoir " + header + " ci-dessus";
  const auto found = detect_header_footer_lines(text);
  EXPECT_EQ(rows(text, found), (std::vector<Row>(3, Row{kHeaderFooter, header})));
  for (const RawCandidate& c : found) {
    EXPECT_EQ(c.replacement, std::optional<std::string>("[HEADER_FOOTER]"));
    EXPECT_FLOAT_EQ(c.confidence, 0.5f);
    EXPECT_TRUE(c.pinned);
    EXPECT_EQ(c.risk, RiskTier::Indirect);
  }
}

TEST(Pass1HeaderFooter, EachLineIsSoughtOnItsOwnWithoutOverlaps) {
  // The shorter dossier line is also found inside the longer one; the
  // "page" line is found twice, not five times, in a run of seven "page".
  const std::string page = "page page page\nDossier 12345 patient\nDossier 12345 patient Dupont\f";
  const std::string text = page + page + "page page page page page page page";
  const auto found = detect_header_footer_lines(text);
  // One match on each of the first two pages and two on the last make four.
  std::vector<Row> expected(4, Row{kHeaderFooter, "page page page"});
  // Found as itself and inside the longer line, so twice on each of two pages. Rows are grouped by
  // the line sought, not by position.
  expected.insert(expected.end(), 4, Row{kHeaderFooter, "Dossier 12345 patient"});
  expected.insert(expected.end(), 2, Row{kHeaderFooter, "Dossier 12345 patient Dupont"});
  EXPECT_EQ(rows(text, found), expected);
  ASSERT_EQ(found.size(), expected.size());
  const std::size_t last_page = 2 * page.size();
  EXPECT_EQ(found[2].start, last_page);
  // The line has 14 bytes and the search goes on behind a match, so the next one starts after the
  // blank, at 15, and not at the second word, at 5.
  EXPECT_EQ(found[3].start, last_page + 15);
}

// To count, a trimmed line needs at least 12 bytes, a keyword anywhere in it, even inside a word,
// and a copy on another page. Only form feeds separate pages.
TEST(Pass1HeaderFooter, WhatDoesNotCount) {
  const std::vector<Case> cases = {
      {"Patient: DUPONT Jean\nPatient: DUPONT Jean\fautre page", {}},  // repeats on one page only
      {"Laboratoire de biologie clinique\f Laboratoire de biologie clinique", {}},  // no keyword
      {"Page 1 de 2\fPage 1 de 2", {}},  // 11 bytes: too short
      {"Pagina 1 / 2\fPagina 1 / 2", {{kHeaderFooter, "Pagina 1 / 2"}, {kHeaderFooter, "Pagina 1 / 2"}}},  // 12 bytes
      {"Hôtel de ville, Namur\fHôtel de ville, Namur",  // "tel" inside hôtel
       {{kHeaderFooter, "Hôtel de ville, Namur"}, {kHeaderFooter, "Hôtel de ville, Namur"}}},
      {"Patient: DUPONT Jean\nPatient: DUPONT Jean", {}},  // no form feed: one page
  };
  for (const Case& c : cases) EXPECT_EQ(header_footer(c.text), c.expected) << c.text;
}

// The footer rows come after the patient row and cover the whole line, phone number included.
TEST(Pass1HeaderFooter, RunsAsTheLastHeaderStep) {
  const std::string footer = "Tél. secrétariat 02 555 12 34";
  const std::string text = "Patient: DUPONT Jean\n" + footer + "\f" + footer;
  EXPECT_EQ(headers(text), (std::vector<Row>{{kPatient, "DUPONT Jean"}, {kHeaderFooter, footer}, {kHeaderFooter, footer}}));
}

}  // namespace
}  // namespace quorvel::core::pass1
