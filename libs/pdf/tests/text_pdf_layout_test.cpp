/*
 * Pins the layout of clean text in points, measured from the top of the page. The block tests pass
 * blocks through lay() and pick one kind of item from a page with items_of(); wrapping, drawing
 * positions and text widths are checked by calling their functions directly. Both fonts are parsed
 * once and shared, because line breaks and right-aligned positions follow from their widths.
 * Positions add up down the page, so changing one line height or gap moves the expected values of
 * what comes after it.
 */
#include "quorvel/pdf/text_pdf_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::pdf::clean_text {
namespace {

class Layout : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; the suite owns the two fonts through raw
  // pointers until TearDownTestSuite deletes them.
  static void SetUpTestSuite() {
    regular_ = new FontFace(*FontFace::parse(builtin_fonts::regular()));
    bold_ = new FontFace(*FontFace::parse(builtin_fonts::bold()));
  }
  static void TearDownTestSuite() {
    delete regular_;
    delete bold_;
  }
  static std::vector<PageLayout> lay(const std::vector<LayoutBlock>& blocks) {
    return layout_pages(blocks, *regular_, *bold_);
  }
  // Copies the items of one type in page order and drops the others, so an index counts only items
  // of that type.
  template <class T>
  static std::vector<T> items_of(const PageLayout& page) {
    std::vector<T> out;
    for (const PageItem& item : page)
      if (const T* t = std::get_if<T>(&item)) out.push_back(*t);
    return out;
  }
  static inline FontFace* regular_ = nullptr;
  static inline FontFace* bold_ = nullptr;
};

std::string lines_of(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "\nline " : "line ") + std::to_string(i);
  return s;
}

TEST_F(Layout, EmptyTextIsOnePageWithTheHeaderOnly) {
  auto pages = lay({});
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 1u);
  EXPECT_EQ(std::get<item::DocumentHeader>(pages[0][0]).y, 44.0f);
}

// The 45th row ends at 93 + 45 * 15 = 768, and a 46th would end at 783. The second page has no
// document header, so the repeated table header starts at 44 and, being 17 points high, puts the
// first row at 61.
TEST_F(Layout, LongTableRepeatsItsHeaderAndShadesOddRowsAcrossPages) {
  block::LabTable table;
  for (int i = 0; i < 80; ++i) table.rows.push_back({"Analyse " + std::to_string(i), "1 mg/L", "0-2"});
  auto pages = lay({table});
  ASSERT_EQ(pages.size(), 2u);
  auto first = items_of<item::TableRow>(pages[0]);
  auto second = items_of<item::TableRow>(pages[1]);
  // Header band at 76, rows of 15 points from 93; the 46th would end past 777.89.
  ASSERT_EQ(first.size(), 45u);
  EXPECT_EQ(first[0].y, 93.0f);
  EXPECT_EQ(first.back().y, 93.0f + 44 * 15.0f);
  ASSERT_EQ(second.size(), 35u);
  ASSERT_EQ(std::get<item::TableHeader>(pages[1][0]).y, 44.0f);
  EXPECT_EQ(second[0].y, 61.0f);
  for (std::size_t r = 0; r < 80; ++r) {
    // Shading follows the row's index in the table, not on the page: the second page opens with
    // row 45, which is odd and therefore shaded.
    const auto& row = r < 45 ? first[r] : second[r - 45];
    EXPECT_EQ(row.shaded, r % 2 == 1) << r;
  }
}

TEST_F(Layout, SectionHeaderKeepsRoomForWhatFollows) {
  struct Case {
    int lines_before;
    std::size_t page;
    // 44 lines of 14.5 points from 76 end at 714, and the header follows 20 points lower at 734.
    // After 46 lines it would start at 763, still above the page limit of 777.89 but without room
    // for the text after it, so it moves to the next page.
    float y;
  } cases[] = {{44, 0, 734.0f}, {46, 1, 44.0f}};
  for (const auto& c : cases) {
    auto pages = lay({block::Paragraph{lines_of(c.lines_before)}, block::SectionHeader{"BIOCHIMIE"},
                      block::Paragraph{"Suite"}});
    // Checked first because the page is indexed right after.
    ASSERT_GT(pages.size(), c.page);
    auto headers = items_of<item::SectionHeader>(pages[c.page]);
    ASSERT_EQ(headers.size(), 1u) << c.lines_before;
    EXPECT_EQ(headers[0].y, c.y) << c.lines_before;
  }
}

TEST_F(Layout, ParagraphSpacingAndSubjectLines) {
  auto pages = lay({block::Paragraph{"1) premier"}, block::Paragraph{"2) second"}, block::Paragraph{"Objet : suivi\nTexte"},
                    block::Paragraph{"Fin"}});
  auto lines = items_of<item::TextLine>(pages[0]);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].y, 76.0f);
  EXPECT_EQ(lines[1].y, 76.0f + 14.5f + 3.0f);  // numbered items sit close
  // The close gap of 3 holds only between two numbered items; the step from an item to an ordinary
  // paragraph is the full 10.
  EXPECT_EQ(lines[2].y, lines[1].y + 14.5f + 10.0f);
  EXPECT_TRUE(lines[2].bold);
  EXPECT_EQ(lines[2].size, 10.5f);
  // The subject line is 15.5 points high instead of 14.5, and only the first line of the block is
  // bold; "Texte" falls back to the regular style.
  EXPECT_EQ(lines[3].y, lines[2].y + 15.5f);
  EXPECT_FALSE(lines[3].bold);
  EXPECT_EQ(lines[3].size, 10.0f);
  EXPECT_EQ(lines[4].y, lines[3].y + 14.5f + 10.0f);
}

TEST_F(Layout, BulletsAndHeadings) {
  auto pages = lay({block::Heading{"Titre", 1}, block::Bullet{"un"}, block::Bullet{"deux"}, block::Paragraph{"Fin"}});
  auto lines = items_of<item::TextLine>(pages[0]);
  auto markers = items_of<item::BulletMarker>(pages[0]);
  ASSERT_EQ(lines.size(), 4u);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(lines[0].size, 13.0f);
  EXPECT_TRUE(lines[0].bold);
  // The heading takes 18 points plus a gap of 4.5, which puts the first bullet at 98.5. Its text
  // is indented to 60 while the marker stays at 50 on the same height.
  EXPECT_EQ(lines[1].y, 76.0f + 18.0f + 4.5f);
  EXPECT_EQ(lines[1].x, 60.0f);
  EXPECT_EQ(markers[0].x, 50.0f);
  EXPECT_EQ(markers[0].y, lines[1].y);
  EXPECT_EQ(lines[2].y, lines[1].y + 14.5f + 3.0f);
  EXPECT_EQ(lines[3].y, lines[2].y + 14.5f + 10.0f);
}

TEST_F(Layout, MetadataCellsFillTwoColumns) {
  std::string wide = "Patient : " + std::string(40, 'W');  // wider than a cell, narrower than the box
  auto pages = lay({block::Metadata{{"Patient : [PATIENT]", "Dossier : [DOSSIER_ID]", wide, "Date : 03/2024"}}});
  auto boxes = items_of<item::MetadataBox>(pages[0]);
  ASSERT_EQ(boxes.size(), 1u);
  const auto& rows = boxes[0].rows;
  // The wide cell takes a row of its own, and the date after it opens a new row instead of filling
  // the free right column, so four cells make three rows.
  EXPECT_EQ(rows, (std::vector<MetadataRow>{{{52.0f, "Patient : [PATIENT]"}, {301.64f, "Dossier : [DOSSIER_ID]"}},
                                            {{52.0f, wide}},
                                            {{52.0f, "Date : 03/2024"}}}));
  // 12 points for each row and 14 of padding: 50 for three rows.
  EXPECT_EQ(boxes[0].height, 3 * 12.0f + 14.0f);
  EXPECT_EQ(boxes[0].y, 76.0f);
}

TEST_F(Layout, WrapCutsWordsWiderThanTheLine) {
  std::string url = "https://example.org/" + std::string(120, 'a');
  auto lines = wrap_text("see " + url + " next", *regular_, 200.0f, 10.0f);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "see");
  std::string joined;
  // Starts at 1 because the long word begins on a fresh line after "see"; joining the rest must
  // give the word back with nothing lost or added at the cuts.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_LE(measure_text_width(lines[i], *regular_, 10.0f), 200.0f);
    joined += lines[i];
  }
  EXPECT_TRUE(lines.back().ends_with(" next"));  // the last chunk is joined by the next word
  EXPECT_EQ(joined, url + " next");
  // Blank text still yields one empty line, not an empty list; in the next check, runs of blanks
  // shrink to one and those at the ends go.
  EXPECT_EQ(wrap_text("  ", *regular_, 200.0f, 10.0f), std::vector<std::string>{""});
  EXPECT_EQ(wrap_text(" a   b ", *regular_, 200.0f, 10.0f), std::vector<std::string>{"a b"});
}

TEST_F(Layout, DrawingPositions) {
  // The page number ends at the right content edge.
  std::string label = page_number_label(2, 5);
  EXPECT_EQ(label, "Page 2 / 5");
  EXPECT_NEAR(page_number_x(label, *regular_) + measure_text_width(label, *regular_, 8.0f), 553.28f, 1e-3);
  // A long reference starts at 420 and runs past the edge.
  EXPECT_EQ(reference_x(std::string(80, 'x'), *regular_), 420.0f);
  // A short reference is right-aligned to end at 549.28. Text wider than 129.28 points would start
  // left of 420, so its start is held there.
  EXPECT_NEAR(reference_x("70-110", *regular_) + measure_text_width("70-110", *regular_, 8.5f), 549.28f, 1e-3);

  // The four segments are "Vu ", the first tag, " le " and the second tag; each starts where the
  // one before it ends, so drawing them in turn leaves no gaps.
  auto segments = tag_segments("Vu [PATIENT] le [AGE: 45 ans]", *regular_, 42.0f, 9.0f);
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_EQ(segments[0].text, "Vu ");
  EXPECT_FALSE(segments[0].tag);
  EXPECT_EQ(segments[1].text, "[PATIENT]");
  EXPECT_TRUE(segments[1].tag);
  EXPECT_EQ(segments[1].x, 42.0f + measure_text_width("Vu ", *regular_, 9.0f));
  EXPECT_EQ(segments[3].text, "[AGE: 45 ans]");
  EXPECT_TRUE(segments[3].tag);
  EXPECT_EQ(segments[3].x, segments[2].x + segments[2].width);
  EXPECT_TRUE(tag_segments("", *regular_, 0, 9.0f).empty());
  // Square brackets alone do not make a tag: a lower-case word in them stays plain text.
  EXPECT_FALSE(tag_segments("[lower] [1X]", *regular_, 0, 9.0f)[0].tag);
}

TEST_F(Layout, WidthsComeFromTheFontAdvances) {
  // DejaVu Sans: 2048 units per em, "a" advances 1255 units, space 651.
  EXPECT_EQ(regular_->units_per_em(), 2048u);
  // 1255 + 651 + 1255 = 3161 units, about 15.43 points at size 10.
  EXPECT_FLOAT_EQ(measure_text_width("a a", *regular_, 10.0f), 10.0f / 2048.0f * (1255 + 651 + 1255));
  // A character without a glyph measures as a space.
  EXPECT_FLOAT_EQ(measure_text_width("\xE4\xB8\xAD", *regular_, 10.0f), measure_text_width(" ", *regular_, 10.0f));
}

}  // namespace
}  // namespace quorvel::pdf::clean_text
