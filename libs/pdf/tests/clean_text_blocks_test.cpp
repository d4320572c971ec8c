/*
 * Feeds small tables of lab-report text to the cleaning functions and compares the complete
 * results, so a lost, added or reordered line or block fails a case. prepare_lines turns raw page
 * text into cleaned lines with the help of a glyph predicate, and parse_blocks groups lines into
 * typed blocks. The two stages are tested apart: the input of parse_blocks is written out by hand
 * as split lines. The last tests call the line predicates and the measurement splitter directly,
 * which narrows down a failure in the block cases. The tests share no changing state and may run
 * in any order.
 */
#include "quorvel/pdf/clean_text_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::pdf::clean_text {
namespace {

using Lines = std::vector<std::string>;
using Blocks = std::vector<LayoutBlock>;

// Accepts every character, so no glyph replacement happens in the tests that pass it, and a space
// in their results must come from another rule.
bool any_glyph(char32_t) { return true; }

struct PrepareCase {
  // Becomes the last part of the test's name through the generator lambda. GoogleTest accepts only
  // letters, digits and underscores there, and the names within one table must differ.
  const char* name;
  std::string text;
  Lines expected;
};

class PrepareLines : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(PrepareLines, CleansPagesAndCharacters) {
  EXPECT_EQ(prepare_lines(GetParam().text, any_glyph), GetParam().expected);
}

// In the character case the tab becomes four spaces, the control characters vanish without leaving
// a space, and the Greek mu (CE BC) becomes the micro sign (C2 B5). In the repeated-header case
// "laboratoire central" goes although its capitals differ from page one, while the last
// "Laboratoire Central" survives because the section header before it has ended the removal.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareLines,
    ::testing::Values(
        PrepareCase{"page_markers_and_column_headings_vanish",
                    "Intro\nPage 2 / 3\nRésultats :\nReferentiewaarden\npagina 4/4\nEnd",
                    {"Intro", "End"}},
        PrepareCase{"blank_runs_collapse_and_ends_are_trimmed", "\n\n  \nA\n\n\n\nB\n\n", {"A", "", "B"}},
        PrepareCase{"form_feed_ends_a_paragraph", "A\fB", {"A", "", "B"}},
        PrepareCase{"line_ends_unified", "A\r\nB\rC", {"A", "B", "C"}},
        PrepareCase{"tab_mu_and_controls", "a\tb\x01 10 \xCE\xBCg\xC2\x85!", {"a    b 10 \xC2\xB5g!"}},
        // Later pages lose the lines that repeat page one and the patient
        // furniture, up to the first line that is neither; a section header
        // always stays.
        PrepareCase{"repeated_header_lines_removed_on_later_pages",
                    "Laboratoire Central\nHÉMATOLOGIE\nHémoglobine 13.5 g/dL\f"
                    "laboratoire central\nSexe : F\nNée le [AGE: 45 ans]\nHÉMATOLOGIE\nLaboratoire Central",
                    {"Laboratoire Central", "HÉMATOLOGIE", "Hémoglobine 13.5 g/dL", "", "HÉMATOLOGIE",
                     "Laboratoire Central"}},
        PrepareCase{"removal_stops_at_first_new_line",
                    "Header\f[PATIENT]\nNé le [AGE: 45 ans]\nHeader", {"Header", "", "Né le [AGE: 45 ans]", "Header"}},
        PrepareCase{"page_one_lines_never_removed", "[PATIENT]\n03/2024\n[PATIENT]", {"[PATIENT]", "03/2024", "[PATIENT]"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrepareLines, OnlyTheFirstTwentyKeptLinesOfPageOneAreRemembered) {
  std::string text;
  for (int i = 1; i <= 21; ++i) text += "Line " + std::to_string(i) + "\n";
  text += "\fLine 1\nLine 21\n";
  Lines lines = prepare_lines(text, any_glyph);
  // 21 lines of page one, one blank line for the page break and one survivor make 23. The
  // assertion must stop the test here, since the next lines index up to 22.
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[21], "");
  EXPECT_EQ(lines[22], "Line 21");
}

TEST(PrepareLines, RemovalExaminesAtMostTwentyFourLines) {
  std::string text = "Repeat\f";
  for (int i = 0; i < 26; ++i) text += "Repeat\n";
  Lines lines = prepare_lines(text, any_glyph);
  // Page one's line, the page break, then the two repeats beyond the 24th.
  EXPECT_EQ(lines, (Lines{"Repeat", "", "Repeat", "Repeat"}));
}

// The predicate is given whole code points, not bytes: the three UTF-8 bytes between A and Z are
// one character at or above 0x3000, so exactly one space replaces them.
TEST(PrepareLines, CharactersWithoutGlyphBecomeSpaces) {
  auto no_cjk = [](char32_t c) { return c < 0x3000; };
  EXPECT_EQ(prepare_lines("A\xE4\xB8\xADZ", no_cjk), (Lines{"A Z"}));
}

struct BlockCase {
  const char* name;
  Lines lines;
  // Compared as a whole, so the kind, the content and the order of the blocks all count.
  Blocks expected;
};

class ParseBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ParseBlocks, Recognises) { EXPECT_EQ(parse_blocks(GetParam().lines), GetParam().expected); }

using block::Bullet;
using block::Heading;
using block::LabTable;
using block::Metadata;
using block::Paragraph;
using block::SectionHeader;

// A metadata block needs two candidate lines, skips blank ones and ends after twelve, which leaves
// "Date 13" as a paragraph. A blank line does not end a lab table, but plain text or a header
// does. A missing reference is an empty third cell. Label lines are joined with a space until a
// result comes: "Temps de" and "céphaline activée" followed by "32 sec" and "< 40" give one row.
// Numbered items keep their number and each become a paragraph, and seven # signs are no heading.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseBlocks,
    ::testing::Values(
        BlockCase{"empty", {}, {}},
        BlockCase{"metadata_then_salutation",
                  {"Patient : [PATIENT]", "Né le [AGE: 45 ans]", "Cher confrère,", "Merci."},
                  {Metadata{{"Patient : [PATIENT]", "Né le [AGE: 45 ans]"}}, Paragraph{"Cher confrère,\nMerci."}}},
        BlockCase{"one_metadata_line_is_no_block", {"Patient : [PATIENT]", "Bonjour"},
                  {Paragraph{"Patient : [PATIENT]\nBonjour"}}},
        BlockCase{"metadata_to_the_end", {"Patient : [PATIENT]", "", "Dossier 12"},
                  {Metadata{{"Patient : [PATIENT]", "Dossier 12"}}}},
        BlockCase{"metadata_block_holds_twelve_lines",
                  {"Date 1", "Date 2", "Date 3", "Date 4", "Date 5", "Date 6", "Date 7", "Date 8", "Date 9",
                   "Date 10", "Date 11", "Date 12", "Date 13"},
                  {Metadata{{"Date 1", "Date 2", "Date 3", "Date 4", "Date 5", "Date 6", "Date 7", "Date 8",
                             "Date 9", "Date 10", "Date 11", "Date 12"}},
                   Paragraph{"Date 13"}}},
        BlockCase{"one_line_rows",
                  {"Glucose 95 mg/dL 70-110", "CRP < 5 mg/L", "", "Antigène Négatif"},
                  {LabTable{{{"Glucose", "95 mg/dL", "70-110"}, {"CRP", "< 5 mg/L", ""}, {"Antigène", "Négatif", ""}}}}},
        BlockCase{"reference_on_the_next_line", {"Leucocytes 7.5 10^3/µl", "4.0 - 10.0"},
                  {LabTable{{{"Leucocytes", "7.5 10^3/µl", "4.0 - 10.0"}}}}},
        BlockCase{"label_on_its_own_lines",
                  {"Hémoglobine", "13.5 g/dL 12.0-16.0", "Temps de", "céphaline activée", "32 sec", "< 40"},
                  {LabTable{{{"Hémoglobine", "13.5 g/dL", "12.0-16.0"}, {"Temps de céphaline activée", "32 sec", "< 40"}}}}},
        BlockCase{"number_without_unit_or_range_is_no_row", {"Glucose 95"}, {Paragraph{"Glucose 95"}}},
        BlockCase{"text_line_splits_the_table", {"Glucose 95 mg/dL 70-110", "Commentaire libre", "CRP < 5 mg/L"},
                  {LabTable{{{"Glucose", "95 mg/dL", "70-110"}}}, Paragraph{"Commentaire libre"},
                   LabTable{{{"CRP", "< 5 mg/L", ""}}}}},
        BlockCase{"headers_split_the_table",
                  {"Glucose 95 mg/dL 70-110", "BIOCHIMIE", "CRP < 5 mg/L", "## Suite", "Urée 30 mg/dL"},
                  {LabTable{{{"Glucose", "95 mg/dL", "70-110"}}}, SectionHeader{"BIOCHIMIE"},
                   LabTable{{{"CRP", "< 5 mg/L", ""}}}, Heading{"Suite", 2}, LabTable{{{"Urée", "30 mg/dL", ""}}}}},
        BlockCase{"bullets_numbered_items_and_paragraphs",
                  {"Texte un", "suite du texte", "- item", "• autre", "1. First point", "2) Second point", "",
                   "Fin"},
                  {Paragraph{"Texte un\nsuite du texte"}, Bullet{"item"}, Bullet{"autre"}, Paragraph{"1. First point"},
                   Paragraph{"2) Second point"}, Paragraph{"Fin"}}},
        BlockCase{"markdown_headings", {"# Titre", "###### Six", "####### Seven"},
                  {Heading{"Titre", 1}, Heading{"Six", 6}, Paragraph{"####### Seven"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Capitals are neither enough nor required: NÉGATIF, ABC and a line ending in a full stop are
// refused, while "Hématologie" passes with or without its accent. Spaces around the line do not
// matter.
TEST(LinePredicates, SectionHeaders) {
  struct Case {
    const char* line;
    bool expected;
  } cases[] = {
      {"HEMATOLOGIE", true},        {"Hématologie", true},       {"Hematologie", true},
      {"  RÉSULTATS DU BILAN ", true}, {"BILAN RÉNAL", true},    {"Bacteriologie", false},
      {"HbA1c", false},             {"2. DIAGNOSTIC", false},    {"[PATIENT] DOSSIER", false},
      {"NÉGATIF", false},           {"CONCLUSION.", false},      {"ABC", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_section_header(c.line), c.expected) << c.line;
}

// The two answers are independent: "Suivi chez [DOCTOR_1]" is both metadata and prose, and
// "Geachte collega," is neither. Code that needs both must ask both.
TEST(LinePredicates, MetadataAndProse) {
  struct Case {
    const char* line;
    bool metadata;
    bool prose;
  } cases[] = {
      {"Patiënt: [PATIENT]", true, false},
      {"Geachte collega,", false, false},
      {"03/2024", true, false},
      {"Suivi chez [DOCTOR_1]", true, true},
      {"Le patient est stable", false, true},
      {"Prélèvement du 12/03", true, false},
      {"Fin de phrase.", false, true},
      {"- tiret", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_metadata_candidate(c.line), c.metadata) << c.line;
    EXPECT_EQ(looks_like_prose_sentence(c.line), c.prose) << c.line;
  }
}

// An empty second part means a measurement without a reference; nullopt means no measurement at
// all. A bare number or an unknown unit gives nullopt, which fits the block case where "Glucose
// 95" stays a paragraph. A leading flag such as H stays with the value, and decimal commas are
// kept as written.
TEST(SplitMeasurement, ValueAndReference) {
  using Pair = std::pair<std::string, std::string>;
  struct Case {
    const char* result;
    std::optional<Pair> expected;
  } cases[] = {
      {"95 mg/dL 70-110", Pair{"95 mg/dL", "70-110"}},
      {"H 12,5 %  < 6,5", Pair{"H 12,5 %", "< 6,5"}},
      {"positif (contrôle)", Pair{"positif", "(contrôle)"}},
      {"7.5 10^3/µl", Pair{"7.5 10^3/µl", ""}},
      {"95", std::nullopt},
      {"95 apples", std::nullopt},
      {"résultat 95 mg", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(split_measurement_and_ref(c.result), c.expected) << c.result;
}

}  // namespace
}  // namespace quorvel::pdf::clean_text
