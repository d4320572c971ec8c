/*
 * Tests domain detection from its parts up to the whole. The term scanner is checked with fixed
 * cases and against a plain reference search, then come accent folding and the patient label, and
 * last detect_domain_pack() with its scores and fallbacks. The tables hold one text per row, and a
 * failure prints the row's text or description.
 */
#include <quorvel/packs/detect.hpp>

#include "detect_terms.hpp"
#include "term_scanner.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::packs {
namespace {

using Ids = std::vector<std::string>;

// Builds a scanner for a single term, so element 0 of the result is the whole answer.
bool contains(std::string_view text, std::string_view term) {
  const std::string_view terms[] = {term};
  return detect_internal::TermScanner(terms).scan(text)[0];
}

TEST(TermScanner, NeedsNoAsciiLetterOrDigitOnEitherSide) {
  struct Case {
    const char* text;
    const char* term;
    bool found;
  };
  // The rows vary one side at a time: "leased" fails on the byte after, "miu/l" on the byte
  // before, and "release" on the byte before although its end is clear. The typographic apostrophe
  // in the "adressage" row is three other bytes than the ASCII one, and the scanner does no
  // folding, so that row finds nothing.
  const Case cases[] = {
      {"see article 1.", "article 1", true},
      {"article 1 applies", "article 1", true},
      {"under article 1", "article 1", true},
      {"under article 12", "article 1", false},
      {"the release date", "lease", false},
      {"leased car", "lease", false},
      {"a lease, signed", "lease", true},
      {"(lease)", "lease", true},
      {"releases then a lease", "lease", true},  // a later occurrence counts
      {"\xc3\xa9lease\xc3\xa9", "lease", true},  // non-ASCII letters are boundaries
      {"lease", "lease", true},
      {"leas", "lease", false},
      {"", "lease", false},
      {"aaab", "aab", false},
      {"aa-aab", "aab", true},
      {"lettre d\xe2\x80\x99" "adressage", "lettre d'adressage", false},
      {"lettre d'adressage", "lettre d'adressage", true},
      {"u/l", "u/l", true},
      {"miu/l", "u/l", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contains(c.text, c.term), c.found) << "'" << c.text << "' / '" << c.term << "'";
  }
}

TEST(TermScanner, OverlappingAndNestedTermsAreFoundIndependently) {
  const std::string_view terms[] = {"elev", "eleve", "eleva", "notar", "notaris", "notaire", "sad rejonowy", "ad"};
  const detect_internal::TermScanner scanner(terms);
  // Results follow the order of terms. "elev" also ends inside "eleve", but the e after it is a
  // letter, so only the longer term counts; "notar" fails inside "notaris" in the same way.
  EXPECT_EQ(scanner.scan("eleve notaris"), (std::vector<bool>{false, true, false, false, true, false, false, false}));
  EXPECT_EQ(scanner.scan("elev eleva; notar"), (std::vector<bool>{true, false, true, true, false, false, false, false}));
  EXPECT_EQ(scanner.scan("sad rejonowy"), (std::vector<bool>{false, false, false, false, false, false, true, false}));
  // The text starts like "sad rejonowy" and then leaves that path, so the automaton has to fall
  // back and still find the second "ad". The first one is preceded by an s.
  EXPECT_EQ(scanner.scan("sad ad"), (std::vector<bool>{false, false, false, false, false, false, false, true}));
}

// The one-pass scanner must agree with the plain rule: search each term from
// the left and accept the first occurrence with clear boundaries.
bool reference_contains(std::string_view text, std::string_view term) {
  // isalnum() depends on the locale, so the second test keeps bytes from 0x80 up as boundaries in
  // every locale, as the scanner does.
  auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80; };
  // Moves on by one byte and not by the term's length, so overlapping occurrences are tried too:
  // "bab" in "babab" is looked at from 0 and from 2.
  for (std::size_t from = text.find(term); from != std::string_view::npos; from = text.find(term, from + 1)) {
    const std::size_t end = from + term.size();
    if ((from == 0 || !alnum(text[from - 1])) && (end == text.size() || !alnum(text[end]))) return true;
  }
  return false;
}

TEST(TermScanner, AgreesWithTermByTermSearchOnGeneratedTexts) {
  const std::string_view terms[] = {"ab", "abab", "bab", "a b", "b1", "ba", "aab", "b/a", "abba", "bb"};
  const detect_internal::TermScanner scanner(terms);
  // So few different bytes make the short terms meet, overlap and nest often. The last one occurs
  // in no term, so it exercises class 0.
  const char alphabet[] = {'a', 'b', ' ', '1', '/', '\xc3'};
  // A fixed seed gives the same 2000 texts on each run, so a failure can be repeated. The
  // arithmetic is unsigned and wraps by definition.
  std::uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Lengths run from 0 to 23; the first text has 12345 % 24 = 9 bytes.
    const int length = static_cast<int>(state % 24);
    for (int i = 0; i < length; ++i) {
      state = state * 1664525U + 1013904223U;
      // Takes the top eight bits, because the low bits of such a generator repeat after a short
      // period.
      text += alphabet[(state >> 24) % sizeof(alphabet)];
    }
    // This step is needed even after an empty text: the inner loop has not run then, and an
    // unchanged state would give length 0 again in all later rounds.
    state = state * 1664525U + 1013904223U;
    const std::vector<bool> found = scanner.scan(text);
    for (std::size_t t = 0; t < std::size(terms); ++t) {
      ASSERT_EQ(found[t], reference_contains(text, terms[t])) << "'" << text << "' / '" << terms[t] << "'";
    }
  }
}

TEST(FoldEuAscii, FoldsAccentsCaseAndThreeStrokeLetters) {
  struct Case {
    const char* text;
    const char* folded;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: without the
  // break, \xb3 followed by d would be read as one escape.
  const Case cases[] = {
      {"\xc5\x81\xc3\xb3" "d\xc5\xba", "lodz"},                  // Łódź
      {"\xc4\x90" "ak \xc3\x98rsted \xc3\xb8", "dak orsted o"},  // Đak Ørsted ø
      {"Sch\xc3\xbcler", "schuler"},                              // Schüler
      {"Stra\xc3\x9f" "e \xc3\x86sir", "stra\xc3\x9f" "e \xc3\xa6sir"},  // ß and æ stay
      {"PATI\xc3\x8b" "NT", "patient"},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_internal::fold_eu_ascii(c.text), c.folded) << c.text;
}

TEST(PatientLabel, NeedsABoundaryBeforeAndAColonAfterOptionalBlanks) {
  struct Case {
    const char* folded;
    bool found;
  };
  // The function gets text that is already folded, so the rows are lower case. "outpatient:
  // patient:" shows that the search goes on after an occurrence without a boundary, and
  // "patients:" that only blanks may stand before the colon.
  const Case cases[] = {
      {"patient: jan", true},  {"patient \t\r\n\f: jan", true}, {"patients: 3", false},
      {"outpatient: x", false}, {"the patient", false},          {"patient", false},
      {"patient; x", false},    {"outpatient: patient:", true},  {"-patient:", true},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_internal::has_patient_label(c.folded), c.found) << c.folded;
}

// The expected value lists the pack id, the score and a flag. In the rows below the flag is true
// where a pack wins, and a fallback has score 0 and false.
struct DetectCase {
  const char* what;
  std::string text;
  Ids visible;
  DomainDetection expected;
};

const Ids kAll = {"general", "medical", "school", "finance", "legal"};

TEST(DetectDomainPack, ScoresWinnersAndFallbacks) {
  // The scores can be read from the rows: "ordonnance riziv" gives 6, and "ordonnance" with a
  // patient label gives 5. A score of 4 can win and 3 can't, and a tie such as medical and legal
  // with two terms each falls back. The fallback is "general" when it is visible, otherwise the
  // first visible id, so {"school", "legal"} answers "school".
  const DetectCase cases[] = {
      {"medical terms and the patient label", "Biologie clinique\nHbA1c 6.1%\nPati\xc3\xabnt :  Jan",
       {"general", "medical"}, {"medical", 8, true}},
      {"one term alone never wins", "Kontoauszug Nr. 4", kAll, {"general", 0, false}},
      {"finance with two terms", "Relev\xc3\xa9 de compte - virement", kAll, {"finance", 4, true}},
      {"finance without accent", "releve de compte, virement", kAll, {"finance", 4, true}},
      {"finance with the iban+bic bonus", "Relev\xc3\xa9 de compte; virement; IBAN BE00; BIC GEBABEBB", kAll,
       {"finance", 6, true}},
      {"score 3 is not enough", "virement overschrijving przelew", kAll, {"general", 0, false}},
      {"a tie with the runner-up falls back", "ordonnance riziv huurovereenkomst dagvaarding", kAll,
       {"general", 0, false}},
      {"a clear lead wins", "ordonnance riziv contrat tribunal", kAll, {"medical", 6, true}},
      {"invisible candidates are not scored", "releve de compte virement kontoauszug", {"general", "legal"},
       {"general", 0, false}},
      {"first visible id without general", "nothing to see here", {"school", "legal"}, {"school", 0, false}},
      {"blank text", " \t\n\u00a0", kAll, {"general", 0, false}},
      {"empty text", "", {"legal", "finance"}, {"legal", 0, false}},
      {"school bonus needs a mark and a subject", "Wiskunde: 14/20", kAll, {"general", 0, false}},
      {"school bonus with a pupil", "Leerling: Tom\nWiskunde: 14/20", kAll, {"school", 4, true}},
      {"a mark without a subject", "Leerling Tom, eleve 14/20", kAll, {"school", 4, true}},
      {"a subject without a mark", "Leerling Tom, eleve, wiskunde", kAll, {"school", 4, true}},
      {"decimal marks", "leerling lycee biologie 7,5 / 20", kAll, {"school", 6, true}},
      {"patients: is no label", "ordonnance\nPatients: 4", kAll, {"general", 0, false}},
      {"outpatient: is no label", "ordonnance\nOutpatient: yes", kAll, {"general", 0, false}},
      {"PATIENT: is a label", "ordonnance\nPATIENT:\tX", kAll, {"medical", 5, true}},
      {"patient label across a line break", "ordonnance\npatient\n:", kAll, {"medical", 5, true}},
      {"Polish stroke letters fold", "Umowa zlecenie, pe\xc5\x82nomocnictwo", kAll, {"legal", 6, true}},
      {"umlauts fold inside terms", "Steuererkl\xc3\xa4rung und Gehaltsabrechnung", kAll, {"finance", 6, true}},
      {"umlaut folds", "Sch\xc3\xbcler Zeugnis", kAll, {"school", 5, true}},
      {"repeated term counts once", "lease lease lease lease", kAll, {"general", 0, false}},
  };
  for (const DetectCase& c : cases) {
    EXPECT_EQ(detect_domain_pack(c.text, c.visible), c.expected) << c.what;
  }
}

TEST(DetectDomainPack, FewVisiblePacksAnswerWithoutLookingAtTheText) {
  const std::string medical = "ordonnance riziv mutualite";
  EXPECT_EQ(detect_domain_pack(medical, Ids{}), (DomainDetection{"general", 0, false}));
  EXPECT_EQ(detect_domain_pack(medical, Ids{"legal"}), (DomainDetection{"legal", 0, false}));
  EXPECT_EQ(detect_domain_pack("", Ids{"school"}), (DomainDetection{"school", 0, false}));
  // With a second visible pack the same text is scored: three terms at 3 points each make 9.
  EXPECT_EQ(detect_domain_pack(medical, Ids{"general", "medical"}), (DomainDetection{"medical", 9, true}));
}

TEST(DetectDomainPack, VisibleIdsAreComparedExactly) {
  const std::string medical = "ordonnance riziv mutualite";
  // "Medical" is not the id "medical", so the medical terms score for nobody. With "general" not
  // visible, the first id comes back in the caller's spelling.
  EXPECT_EQ(detect_domain_pack(medical, Ids{"Medical", "legal"}), (DomainDetection{"Medical", 0, false}));
}

TEST(DetectDomainPack, ToleratesInvalidUtf8) {
  // The bytes ff and fe never occur in valid UTF-8. The terms on both sides of them must still
  // count, which gives 6.
  const std::string text = "ordonnance \xff\xfe riziv";
  EXPECT_EQ(detect_domain_pack(text, kAll), (DomainDetection{"medical", 6, true}));
}

}  // namespace
}  // namespace quorvel::packs
