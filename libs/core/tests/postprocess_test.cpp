/*
 * Tests the steps that correct detected stretches of text after detection: repairs that widen a
 * candidate over a surname, saint prefix, address line or age, and the propagation that marks
 * further occurrences of a name already found. Repairs change a candidate list in place; table
 * cases check single results, and a random test checks that widening stays out of other
 * candidates. Propagation tests build seed spans by hand, let the list grow and compare the
 * covered text in order. Searches that take different routes for plain and for other letters are
 * held to the same whole-word, any-case result.
 */
#include <quorvel/core/postprocess.hpp>

#include "name_kinds.hpp"
#include "scrub_test_support.hpp"

#include <gtest/gtest.h>

#include <random>

namespace quorvel::core {
namespace {

using namespace testing;

// One row of a repair table. A row where widened equals span and kind_after equals kind states
// that the repair must leave the candidate alone.
struct RepairCase {
  const char* what;
  std::string text;
  std::string span;  // the candidate covers the first occurrence of this
  EntityKind kind;
  std::string widened;  // the candidate's text afterwards
  EntityKind kind_after;
  // Further candidates in the same text, which may block the widening. The default lets most rows
  // leave them out.
  std::vector<RawCandidate> others = {};
};

using Repair = std::expected<void, text::RegexError> (*)(std::string_view, std::vector<RawCandidate>&);

// Puts the candidate under test at index 0 and reads it back from there, so a repair has to keep
// the order and the number of candidates. A fatal check returns from this helper at once, which
// skips the remaining rows of the table; the what text tells which row failed.
void run_cases(Repair repair, const std::vector<RepairCase>& cases) {
  for (const auto& c : cases) {
    std::vector<RawCandidate> list = c.others;
    list.insert(list.begin(), over(c.text, c.span, c.kind));
    ASSERT_TRUE(repair(c.text, list)) << c.what;
    ASSERT_EQ(list.size(), c.others.size() + 1) << c.what;
    EXPECT_EQ(slice(c.text, list[0].start, list[0].end), c.widened) << c.what;
    EXPECT_EQ(list[0].kind, c.kind_after) << c.what;
  }
}

// A particle followed by a capitalised word is added, and the pair may repeat. Capitals decide:
// "van der berg" adds nothing, while "Der" in "van Der" serves as the family name. The blank
// before the particle must be a plain one, and kinds such as RelativeName or an eponym like
// "Syndrome de Quervain" are left as they are.
TEST(Repairs, CompoundSurnames) {
  // Widening would carry the name from byte 5 to byte 18, but the e-mail candidate starts at byte
  // 14, so nothing is added. Taking part of the address would leave two candidates of different
  // kinds overlapping.
  const std::string mail = "Marie van der Berg@x.be";
  // The same stretch with a name candidate on "Berg" instead: names do not block each other here,
  // so the first one grows over it and both stay in the list.
  const std::string named = "Marie van der Berg";
  run_cases(postprocess::extend_compound_surnames,
            {
                {"particles and family name", "Marie van der Berg vient", "Marie", EntityKind::PersonName,
                 "Marie van der Berg", EntityKind::PersonName},
                {"repeats", "Marie van Damme de Wit.", "Marie", EntityKind::PatientName, "Marie van Damme de Wit",
                 EntityKind::PatientName},
                {"lower-case family name", "Marie van der berg", "Marie", EntityKind::PersonName, "Marie",
                 EntityKind::PersonName},
                {"no blank before the particle", "Marie\u00a0van der Berg", "Marie", EntityKind::PersonName, "Marie",
                 EntityKind::PersonName},
                {"relatives are not widened", "Marie van der Berg", "Marie", EntityKind::RelativeName, "Marie",
                 EntityKind::RelativeName},
                {"eponym", "Syndrome de Quervain", "Syndrome", EntityKind::PersonName, "Syndrome",
                 EntityKind::PersonName},
                {"would swallow an e-mail", mail, "Marie", EntityKind::PersonName, "Marie", EntityKind::PersonName,
                 {over(mail, "Berg@x.be", EntityKind::Email)}},
                {"may run over another name", named, "Marie", EntityKind::PersonName, named, EntityKind::PersonName,
                 {over(named, "Berg", EntityKind::PersonName, SpanSource::Pass2)}},
                {"accented family name", "Jan van \u00c9lise, x", "Jan", EntityKind::DoctorName, "Jan van \u00c9lise",
                 EntityKind::DoctorName},
                {"a particle as the family name", "Marie van Der zegt", "Marie", EntityKind::PersonName,
                 "Marie van Der", EntityKind::PersonName},
                {"particle glued to the name", "Marie vander Berg", "Marie", EntityKind::PersonName, "Marie",
                 EntityKind::PersonName},
            });
}

// The prefix is taken in when no letter stands right before it. For a person the word before
// decides: after a school word the candidate also turns into an Employer, after a street word it
// keeps both its text and its kind. An Address is not touched, since a saint's name there belongs
// to a street.
TEST(Repairs, SaintPrefixes) {
  // "Saint" starts at byte 9 and the neighbour covers bytes 0 to 14, so moving the start of "Luc"
  // from 15 to 9 would run into it.
  const std::string blocked = "Clinique Saint-Luc";
  run_cases(postprocess::expand_saint_org_prefixes,
            {
                {"hospital after Sint-", "UZ Sint-Jan", "Jan", EntityKind::Hospital, "Sint-Jan", EntityKind::Hospital},
                {"school after St.-", "St.-Jozef", "Jozef", EntityKind::SchoolName, "St.-Jozef",
                 EntityKind::SchoolName},
                {"at the very start", "Sainte-Anne", "Anne", EntityKind::Employer, "Sainte-Anne",
                 EntityKind::Employer},
                {"letter right before Saint", "xSaint-Luc", "Luc", EntityKind::Hospital, "Luc", EntityKind::Hospital},
                {"person after a school word", "ecole Saint-Joseph", "Joseph", EntityKind::PersonName, "Saint-Joseph",
                 EntityKind::Employer},
                {"person after a street word", "rue Saint-Joseph", "Joseph", EntityKind::PersonName, "Joseph",
                 EntityKind::PersonName},
                {"other kinds stay", "Sint-Jan", "Jan", EntityKind::Address, "Jan", EntityKind::Address},
                {"a long text before the prefix",
                 std::string(5000, 'a') + " Institut Sainte-Marie", "Marie", EntityKind::Hospital, "Sainte-Marie",
                 EntityKind::Hospital},
                {"neighbour over the prefix", blocked, "Luc", EntityKind::Hospital, "Luc", EntityKind::Hospital,
                 {over(blocked, "Clinique Saint", EntityKind::Organization, SpanSource::Pass2)}},
            });
}

// Widening works in two directions. The start moves back only if the line's first word is a street
// word, and the end moves forward only if a house or box number is the last thing on the line.
// Line ends differ by direction: going forward, a carriage return before the line feed is
// accepted, but going backward a lone carriage return starts no line, while a form feed does.
TEST(Repairs, AddressLines) {
  run_cases(postprocess::expand_address_lines,
            {
                {"street word starts the line", "Adresse:\n  Rue de la Loi 16\n", "de la Loi 16", EntityKind::Address,
                 "Rue de la Loi 16", EntityKind::Address},
                {"other first word", "Chez Rue de la Loi 16", "de la Loi 16", EntityKind::Address, "de la Loi 16",
                 EntityKind::Address},
                {"box number ends the line", "Rue de la Loi 16 bte 4B  \nx", "Rue de la Loi 16", EntityKind::Address,
                 "Rue de la Loi 16 bte 4B", EntityKind::Address},
                {"house number ends the line", "Kerkstraat 12\r\nx", "Kerkstraat", EntityKind::Address,
                 "Kerkstraat 12", EntityKind::Address},
                {"more text after the number", "Kerkstraat 12 links", "Kerkstraat", EntityKind::Address, "Kerkstraat",
                 EntityKind::Address},
                {"backward search ignores CR", "x\rAvenue Louise 5", "Louise 5", EntityKind::Address, "Louise 5",
                 EntityKind::Address},
                {"form feed starts a line", "x\fAvenue Louise 5", "Louise 5", EntityKind::Address,
                 "Avenue Louise 5", EntityKind::Address},
                {"box after a long run of blanks", "Rue Haute 5" + std::string(40, ' ') + "bus   12\n", "Rue Haute 5",
                 EntityKind::Address, "Rue Haute 5" + std::string(40, ' ') + "bus   12", EntityKind::Address},
                {"long remainder that is no box", "Kerkstraat 12 bij de kerk en de markt", "Kerkstraat 12",
                 EntityKind::Address, "Kerkstraat 12", EntityKind::Address},
            });
}

// The age must follow the date directly, apart from blanks, a comma or a bracket, and end at a
// word boundary. Units are matched in lower case only, so "73 Ans" adds nothing. A full stop after
// the unit is taken in, as in "73 j.", while the comma after a closing bracket stays outside. Only
// DobAge candidates are widened.
TEST(Repairs, ExactAgeAfterBirthDate) {
  run_cases(postprocess::extend_birth_dates_over_ages,
            {
                {"parenthesised", "12/03/1950 (73 ans), suivi", "12/03/1950", EntityKind::DobAge, "12/03/1950 (73 ans)",
                 EntityKind::DobAge},
                {"after a comma", "12/03/1950, 73 jaar.", "12/03/1950", EntityKind::DobAge, "12/03/1950, 73 jaar.",
                 EntityKind::DobAge},
                {"capital unit", "12/03/1950 (73 Ans)", "12/03/1950", EntityKind::DobAge, "12/03/1950",
                 EntityKind::DobAge},
                {"glued to a word", "12/03/1950 73 ansx", "12/03/1950", EntityKind::DobAge, "12/03/1950",
                 EntityKind::DobAge},
                {"end of a line", "12/03/1950 73 j.\nx", "12/03/1950", EntityKind::DobAge, "12/03/1950 73 j.",
                 EntityKind::DobAge},
                {"long runs of blanks", "12/03/1950" + std::string(30, ' ') + "," + std::string(30, '\t') + "73" +
                     std::string(30, ' ') + "ans x",
                 "12/03/1950", EntityKind::DobAge,
                 "12/03/1950" + std::string(30, ' ') + "," + std::string(30, '\t') + "73" + std::string(30, ' ') + "ans",
                 EntityKind::DobAge},
                {"not a birth date", "12/03/1950 (73 ans)", "12/03/1950", EntityKind::ClinicalDate, "12/03/1950",
                 EntityKind::ClinicalDate},
            });
}

// Whatever a repair widens, the stretch it adds never reaches into another
// candidate as the list stood before the repair (for compound surnames:
// another candidate that is not a name).
TEST(Repairs, WideningNeverReachesIntoAnotherCandidate) {
  const std::vector<std::string> lines = {"Rue de la Loi 16", "Marie van der Berg", "UZ Sint-Jan", "Kerkstraat 12",
                                          "ecole Saint-Joseph", "12/03/1950 (73 ans)"};
  const EntityKind kinds[] = {EntityKind::Address,  EntityKind::PersonName, EntityKind::Hospital,
                              EntityKind::Employer, EntityKind::Email,      EntityKind::DobAge};
  // A fixed seed makes each run draw the same lines and candidates, so a failing round can be
  // repeated.
  std::mt19937 rng(7);
  std::size_t widened = 0;
  for (int round = 0; round < 200; ++round) {
    std::string text;
    std::vector<RawCandidate> list;
    for (int l = 0; l < 30; ++l) {
      const std::string& line = lines[rng() % lines.size()];
      const std::uint64_t at = text.size();
      text += line + "\n";
      // Zero to two candidates per line, with kinds drawn independently of the text, so that
      // unusual neighbours and overlaps occur.
      for (int k = rng() % 3; k > 0; --k) {
        const std::uint64_t s = at + rng() % line.size();
        // The length is 1 to 8 bytes, cut at the end of the line. On a 16-byte line, a start at 14
        // with a drawn length of 8 gives 16 instead of 22. As the start lies inside the line, no
        // candidate is empty.
        const std::uint64_t e = std::min<std::uint64_t>(at + line.size(), s + 1 + rng() % 8);
        list.push_back(candidate(kinds[rng() % std::size(kinds)], s, e));
      }
    }
    struct Step {
      Repair repair;
      bool names_do_not_block;
    };
    // The list is carried from one repair to the next, so later steps also meet candidates that
    // were already widened.
    for (const Step step : {Step{&postprocess::extend_compound_surnames, true},
                            Step{&postprocess::expand_saint_org_prefixes, false},
                            Step{&postprocess::expand_address_lines, false}}) {
      // The comparison needs the state just before this step, because a neighbour may itself grow
      // during it. Entries are matched by index, which relies on the repair keeping their order.
      const std::vector<RawCandidate> before = list;
      ASSERT_TRUE(step.repair(text, list));
      for (std::size_t i = 0; i < list.size(); ++i) {
        // Only the added stretches are examined, as candidates may overlap from the start. When
        // "Jan" in "UZ Sint-Jan" grows from 8..11 to 3..11, the added head is 3..8 and the tail is
        // empty.
        const std::uint64_t grew_from = list[i].start, grew_to = before[i].start;
        const std::uint64_t tail_from = before[i].end, tail_to = list[i].end;
        widened += grew_from < grew_to || tail_from < tail_to;
        for (std::size_t j = 0; j < before.size(); ++j) {
          if (j == i || (step.names_do_not_block && detail::is_person_name_kind(before[j].kind))) continue;
          // Ranges are half-open, so touching is allowed: with an added head of 3..8, a neighbour
          // at 0..3 passes since its end is not above 3, while one at 0..4 fails.
          const bool into_head = grew_from < grew_to && before[j].start < grew_to && before[j].end > grew_from;
          const bool into_tail = tail_from < tail_to && before[j].start < tail_to && before[j].end > tail_from;
          ASSERT_FALSE(into_head || into_tail) << "round " << round << " candidate " << i << " reaches " << j;
        }
      }
    }
  }
  // Guards against an empty proof: without one widened candidate, the checks above would hold
  // trivially.
  EXPECT_GT(widened, 0u) << "the fixture must give the repairs something to widen";
}

TEST(Repairs, EmptyListsStayEmpty) {
  std::vector<RawCandidate> none;
  for (Repair r : {&postprocess::extend_compound_surnames, &postprocess::expand_saint_org_prefixes,
                   &postprocess::expand_address_lines, &postprocess::extend_birth_dates_over_ages}) {
    ASSERT_TRUE(r("Rue x", none));
    EXPECT_TRUE(none.empty());
  }
}

TEST(Repairs, ASearchThatHitsAnEngineLimitIsAnError) {
  // So many particles that one match exhausts the pattern engine: the name
  // must not silently stay short.
  std::string text = "Marie";
  // Each round adds 4 bytes, about 2.4 MB in all, and the whole run would have to be consumed by a
  // single match.
  for (int i = 0; i < 600000; ++i) text += " van";
  text += " Berg";
  std::vector<RawCandidate> list{candidate(EntityKind::PersonName, 0, 5)};
  auto repaired = postprocess::extend_compound_surnames(text, list);
  ASSERT_FALSE(repaired);
  // The message must not quote the searched text, which may hold names; the particle "van" would
  // give such a quote away.
  EXPECT_EQ(repaired.error().message().find("van"), std::string::npos);
}

TEST(Propagation, NameVariants) {
  // The variants are compared in order. A title is dropped, the last word may move to the front,
  // and the given name stands alone when long enough: "Marie" with 5 letters does, "Jean" with 4
  // does not. A particle stays with its family name in "van Dijk". One word, a bare initial or a
  // name ending in a particle yields nothing, and "Dubois" alone is not offered as a variant.
  struct Case {
    std::string_view name;
    std::vector<std::string> variants;
  };
  const Case cases[] = {
      {"Marie Dubois", {"Dubois Marie", "Marie"}},
      {"Madame Marie Dubois", {"Dubois Marie", "Marie"}},
      {"Jean Dubois", {"Dubois Jean"}},  // forms under 5 characters are checked later
      {"J Dubois", {}},
      {"Anna van Dijk", {"Dijk Anna van", "Anna van", "van Dijk Anna", "van Dijk"}},
      {"Dubois", {}},
      {"Marie de", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(postprocess::derive_name_variants(c.name), c.variants) << c.name;
}

// Builds a span as detection would deliver it; nth counts from 0, so 1 picks the second
// occurrence. The UTF-16 offsets are not set here, and the replacement is derived from the kind,
// which lets tests see where a new span took it from.
DetectedSpan seed(std::string_view text, std::string_view needle, EntityKind kind, int nth = 0) {
  auto r = find(text, needle, nth);
  DetectedSpan s;
  s.id = "seed";
  s.start_byte = r.start;
  s.end_byte = r.end;
  s.kind = kind;
  s.risk = RiskTier::Direct;
  s.source = SpanSource::Pass1;
  s.confidence = 1.0f;
  s.replacement = "[" + std::string(entity_kind_name(kind)) + "]";
  return s;
}

// Lists the covered text in list order, so comparisons also check how the spans are sorted.
std::vector<std::string> covered(std::string_view text, const std::vector<DetectedSpan>& spans) {
  std::vector<std::string> out;
  for (const auto& s : spans) out.emplace_back(slice(text, s.start_byte, s.end_byte));
  return out;
}

// A patient's name also spreads through its variants, here the reversed form and the given name.
// "Mariette" is refused because "Marie" is no whole word in it, and the final "Dubois" because a
// family name alone is not a variant.
TEST(Propagation, PatientNameEverywhere) {
  const std::string text =
      "Patient: Marie Dubois\n\u00e9l\u00e8ve MARIE DUBOIS, Dubois Marie et Marie. Mariette. Dubois seul.";
  std::vector<DetectedSpan> spans{seed(text, "Marie Dubois", EntityKind::PatientName)};
  ASSERT_TRUE(postprocess::propagate_named_entities(text, spans));
  EXPECT_EQ(covered(text, spans),
            (std::vector<std::string>{"Marie Dubois", "MARIE DUBOIS", "Dubois Marie", "Marie"}));
  // Index 0 is the seed. The added spans take over its replacement and source, but get an id of
  // their own and a confidence of 0.95 instead of 1.
  for (std::size_t i = 1; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].replacement, "[PATIENT_NAME]");
    EXPECT_EQ(spans[i].confidence, 0.95f);
    EXPECT_EQ(spans[i].source, SpanSource::Pass1);
    EXPECT_NE(spans[i].id, "seed");
  }
  // Includes the seed, whose UTF-16 offsets were not set by the helper. The accented letters make
  // the two counts differ: "MARIE" starts at byte 30 but at UTF-16 unit 28, since two letters
  // before it take two bytes and one unit each.
  for (const auto& s : spans) {
    EXPECT_EQ(s.start_utf16, byte_to_utf16_offset(text, s.start_byte));
    EXPECT_EQ(s.end_utf16, byte_to_utf16_offset(text, s.end_byte));
  }
}

TEST(Propagation, OccurrencesThatConflictAreSkipped) {
  const std::string text = "Dr. Lambert; Lambert@x.be; Lambert; Jean Lambert; Lamberts";
  // The seeds are not in text order, yet the result is expected to be sorted by position.
  std::vector<DetectedSpan> spans{seed(text, "Jean Lambert", EntityKind::DoctorName),
                                  seed(text, "Lambert", EntityKind::PersonName),
                                  seed(text, "Lambert@x.be", EntityKind::Email)};
  ASSERT_TRUE(postprocess::propagate_named_entities(text, spans));
  // Only the free "Lambert" is added: not inside the e-mail, not inside the
  // longer doctor span, not inside the word "Lamberts".
  EXPECT_EQ(covered(text, spans), (std::vector<std::string>{"Lambert", "Lambert@x.be", "Lambert", "Jean Lambert"}));
  // After sorting, the added span is third, behind the seed at byte 4 and the e-mail.
  EXPECT_EQ(spans[2].kind, EntityKind::PersonName);
  EXPECT_EQ(spans[2].replacement, "[PERSON_NAME]");
}

TEST(Propagation, LongerOccurrenceReplacesShorterNameSpan) {
  const std::string text = "Marie Dubois. Plus tard Marie Dubois revient.";
  // The second seed covers only the family name inside the later full name, so the spread of the
  // first one overlaps it with a longer name.
  std::vector<DetectedSpan> spans{seed(text, "Marie Dubois", EntityKind::PatientName),
                                  seed(text, "Dubois", EntityKind::PersonName, 1)};
  // A label that the patient seed cannot produce shows afterwards that the short span was
  // replaced, label included, and not merely stretched.
  spans[1].replacement = "[PERSON_9]";
  ASSERT_TRUE(postprocess::propagate_named_entities(text, spans));
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(covered(text, spans)[1], "Marie Dubois");
  EXPECT_EQ(spans[1].replacement, "[PATIENT_NAME]");
}

TEST(Propagation, SeedsThatPropagateNothing) {
  // The second "Leo" and the second "Parkinson" are free, so a spread from either would raise the
  // count above four. Both places of "Anne" are already covered, one by an inactive span and one
  // by a relative's name.
  const std::string text = "Leo et Leo; Parkinson et Parkinson; Anne et Anne";
  auto inactive = seed(text, "Anne", EntityKind::PersonName);
  inactive.active = false;
  std::vector<DetectedSpan> spans{seed(text, "Leo", EntityKind::PersonName),
                                  seed(text, "Parkinson", EntityKind::PersonName), inactive,
                                  seed(text, "Anne", EntityKind::RelativeName, 1)};
  ASSERT_TRUE(postprocess::propagate_named_entities(text, spans));
  EXPECT_EQ(spans.size(), 4u);
  std::vector<DetectedSpan> empty;
  ASSERT_TRUE(postprocess::propagate_named_entities(text, empty));
  EXPECT_TRUE(empty.empty());
}

// The two seeds differ only in case, so both would claim the lower-case occurrence. It must be
// added once, with the label and kind of the seed that comes first, here both in the list and in
// the text.
TEST(Propagation, CaseVariantsOfOneFormBelongToTheFirstSeed) {
  const std::string text = "Marc Peeters, MARC PEETERS, marc peeters";
  auto first = seed(text, "Marc Peeters", EntityKind::PersonName);
  first.replacement = "[PERSON_1]";
  auto second = seed(text, "MARC PEETERS", EntityKind::TeacherName);
  second.replacement = "[TEACHER_1]";
  std::vector<DetectedSpan> spans{first, second};
  ASSERT_TRUE(postprocess::propagate_named_entities(text, spans));
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[2].replacement, "[PERSON_1]");
  EXPECT_EQ(spans[2].kind, EntityKind::PersonName);
}

}  // namespace
}  // namespace quorvel::core

namespace quorvel::core {
namespace {

using namespace testing;

// Names of plain Latin letters are searched without the pattern engine, the
// others with it: both must find the same whole-word, any-case occurrences.
TEST(Propagation, AnyCaseWholeWordOccurrences) {
  struct Case {
    std::string seed;
    std::string text;  // the seed is its first occurrence
    std::vector<std::string> found;
  };
  // An underscore or a digit after the name is a word character and rules the occurrence out,
  // while a hyphen does not. Letters are compared by case only, so the unaccented "Helene Lefevre"
  // is no match. KELVIN SIGN and LONG S match k and s but take 3 and 2 bytes, so that occurrence
  // covers 12 bytes where the seed covers 9: its end cannot be computed from the seed's length.
  const std::vector<Case> cases = {
      {"H\u00e9l\u00e8ne Lef\u00e8vre",
       "H\u00e9l\u00e8ne Lef\u00e8vre; H\u00c9L\u00c8NE LEF\u00c8VRE; h\u00e9l\u00e8ne lef\u00e8vre; "
       "XH\u00e9l\u00e8ne Lef\u00e8vre; H\u00e9l\u00e8ne Lef\u00e8vres; Helene Lefevre.",
       {"H\u00e9l\u00e8ne Lef\u00e8vre", "H\u00c9L\u00c8NE LEF\u00c8VRE", "h\u00e9l\u00e8ne lef\u00e8vre"}},
      {"Koen Maes", "Koen Maes, KOEN MAES, koen maes_x, \u212aoen Mae\u017f.",
       {"Koen Maes", "KOEN MAES", "\u212aoen Mae\u017f"}},
      {"Dupont-Durand", "Dupont-Durand et dupont-durand, -Dupont-Durand- et Dupont-Durand2.",
       {"Dupont-Durand", "dupont-durand", "Dupont-Durand"}},
  };
  for (const auto& c : cases) {
    std::vector<DetectedSpan> spans{seed(c.text, c.seed, EntityKind::PersonName)};
    ASSERT_TRUE(postprocess::propagate_named_entities(c.text, spans));
    EXPECT_EQ(covered(c.text, spans), c.found) << c.seed;
  }
}

// Names beyond Latin-1 are searched by case folding, without a pattern per
// name: they must find what the pattern "(?i)\\b<name>\\b" finds, on texts
// made of their letters in every case, look-alike partners (KELVIN SIGN,
// LONG S, final sigma, dotted and dotless i) and word neighbours.
TEST(Propagation, FoldedSearchFindsWhatTheCaselessPatternFinds) {
  const std::vector<std::string> forms = {"\u0141ucja W\u0105sowska", "\u03a3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2",
                                          "Kos\u0163ic\u0103", "\u0130lker Y\u0131ld\u0131z"};
  // Whole words in several cases stand beside single characters that either end a word, such as
  // the hyphen, or continue it, such as the underscore and the digit.
  const std::vector<std::string> pieces = {
      "\u0141ucja", "\u0142UCJA", "\u0142ucja", " ", "W\u0105sowska", "W\u0104SOWSKA", "w\u0105sowska", "x",
      "\u03a3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2", "\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3",
      "\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c3", "\u212aos\u0163ic\u0103", "KO\u017f\u0162IC\u0102",
      "kos\u0163ic\u0103", "\u0130lker", "ilker", "Ilker", "Y\u0131ld\u0131z", "YILDIZ", "y\u0131ld\u0131z", "-",
      "_", ".", "2"};
  std::mt19937 rng(20260314);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1), count(0, 12);
  for (const std::string& form : forms) {
    // The pattern serves as the measure, so the test itself does not decide which look-alike
    // letters count as equal.
    auto re = text::Regex::compile("(?i)\\b" + text::escape_literal(form) + "\\b");
    ASSERT_TRUE(re);
    for (int round = 0; round < 300; ++round) {
      // Starting with the form and a blank makes the seed its own first whole-word match at byte
      // 0, so the expected list is never empty.
      std::string text = form + " ";
      // Pieces are joined without a separator, so names also end up glued to letters, digits and
      // each other.
      for (std::size_t n = count(rng); n > 0; --n) text += pieces[pick(rng)];
      const text::Subject subject(text);
      const auto matches = re->find_all(subject);
      ASSERT_TRUE(matches);
      std::vector<std::string> expected;
      for (const text::Match& m : *matches) expected.emplace_back(m.str(text));
      // A PersonName seed is expected to spread only its full form: the pattern holds nothing
      // else, so a lone first word of a two-word name must not be added.
      std::vector<DetectedSpan> spans{seed(text, form, EntityKind::PersonName)};
      ASSERT_TRUE(postprocess::propagate_named_entities(text, spans));
      ASSERT_EQ(covered(text, spans), expected) << text;
    }
  }
}

// Forms that share their first word, and forms that are prefixes of other
// forms: each occurrence goes to the longest form that fits it whole.
TEST(Propagation, FormsSharingTheirFirstWordsOrPrefixes) {
  const std::string text =
      "B: Madame Anne; A: Madame Anne Dubois; C: Madame Annette Roy; "
      "D: madame anne dubois, madame anne, MADAME ANNETTE ROY; E: Madame Anne Duboisx Madame Annex.";
  // The list order differs from the text order, and "Madame Anne" is a prefix of both other forms,
  // so neither the first seed nor the shortest form may simply win.
  std::vector<DetectedSpan> spans{seed(text, "Madame Anne Dubois", EntityKind::PersonName),
                                  seed(text, "Madame Anne", EntityKind::PersonName),
                                  seed(text, "Madame Annette Roy", EntityKind::PersonName)};
  ASSERT_TRUE(postprocess::propagate_named_entities(text, spans));
  // Three seeds and four additions. The last entry comes from "Madame Anne Duboisx": the long form
  // fails at the x, but the shorter one still ends at a word boundary and is taken. In "Madame
  // Annex" no form ends at a boundary, so nothing is added.
  EXPECT_EQ(covered(text, spans),
            (std::vector<std::string>{"Madame Anne", "Madame Anne Dubois", "Madame Annette Roy", "madame anne dubois",
                                      "madame anne", "MADAME ANNETTE ROY", "Madame Anne"}));
}

}  // namespace
}  // namespace quorvel::core
