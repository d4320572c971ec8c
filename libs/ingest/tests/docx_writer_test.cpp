/*
 * Tests the DOCX export by unpacking the archive it makes and comparing the content, mostly byte
 * for byte. kHead, paragraph() and kTail rebuild the expected document.xml, and entries_of()
 * exports a text and returns the archive's entries. The last test exports the same text twice and
 * then reads it back with the extractor.
 */
#include "quorvel/ingest/docx.hpp"

#include "zip_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::ingest {
namespace {

// White space and line feeds count here, since the writer's output is compared exactly.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
    "  <w:body>\n";
const std::string kTail = "  </w:body>\n</w:document>\n";

// Takes text that is already escaped. The cases spell out the entities themselves, so the writer's
// escaping is checked against fixed strings.
std::string paragraph(const std::string& escaped) {
  return "    <w:p><w:r><w:t xml:space=\"preserve\">" + escaped + "</w:t></w:r></w:p>\n";
}

std::vector<testing::ArchiveEntry> entries_of(std::string_view text) {
  auto docx = export_clean_docx(text);
  // GoogleTest reports the exception as a failure, so callers can use the result without a check
  // of their own.
  if (!docx) throw std::runtime_error(docx.error().message());
  return testing::read_zip(docx->bytes());
}

TEST(CleanDocx, FixedEntriesInOrder) {
  auto entries = entries_of("x");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "[Content_Types].xml");
  EXPECT_EQ(entries[0].content.size(), 440u);
  EXPECT_EQ(entries[0].content,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
            "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
            "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
            "  <Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
            "</Types>");
  EXPECT_EQ(entries[1].name, "_rels/.rels");
  // Only the length of this entry is compared, while the other two are compared in full.
  EXPECT_EQ(entries[1].content.size(), 302u);
  EXPECT_EQ(entries[2].name, "word/document.xml");
  EXPECT_EQ(entries[2].content, kHead + paragraph("x") + kTail);
  EXPECT_EQ(kHead.size(), 151u);
  EXPECT_EQ(kTail.size(), 26u);
  for (const auto& e : entries) {
    EXPECT_EQ(e.method, 8) << e.name;  // deflate
    EXPECT_EQ(e.dos_time, 0x0000) << e.name;
    // The year since 1980 sits above bit 9, the month above bit 5 and the day below it: 0 << 9 | 1
    // << 5 | 1 = 0x0021.
    EXPECT_EQ(e.dos_date, 0x0021) << e.name;  // 1980-01-01
    EXPECT_EQ(e.external_attributes, 0u) << e.name;
    EXPECT_EQ(e.central_extra_bytes, 0u) << e.name;
    EXPECT_EQ(e.local_extra_bytes, 0u) << e.name;
    EXPECT_EQ(e.flags & 0x0001, 0) << e.name;  // not encrypted
  }
}

TEST(CleanDocx, ParagraphPerLine) {
  // Each line feed starts a new paragraph, so n of them give n + 1: "" gives one empty paragraph
  // and "a\n" gives "a" and an empty one. Some literals are split, as in "\x85" "d", because a hex
  // escape would otherwise swallow the letter after it.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> paragraphs;
  } cases[] = {
      {"empty", "", {""}},
      {"crlf", "a\r\nb", {"a", "b"}},
      {"lone_cr_dropped", "a\rb", {"ab"}},
      {"final_line_feed", "a\n", {"a", ""}},
      {"double_line_feed", "a\n\nb", {"a", "", "b"}},
      {"escapes", "&<>\"'", {"&amp;&lt;&gt;&quot;&apos;"}},
      {"tab_kept_controls_dropped", "a\tb\fc\xC2\x85" "d\x01\x7F", {"a\tbcd"}},
      {"unicode_and_placeholders", "Gr\xC3\xBC\xC3\x9F [PERSON_1] \xF0\x9F\x98\x80", {"Gr\xC3\xBC\xC3\x9F [PERSON_1] \xF0\x9F\x98\x80"}},
      {"invalid_byte_becomes_replacement", "a\xFF" "b", {"a\xEF\xBF\xBD" "b"}},
  };
  for (const auto& c : cases) {
    std::string expected = kHead;
    for (const auto& p : c.paragraphs) expected += paragraph(p);
    expected += kTail;
    // Index 2 is document.xml, by the order that the first test pins down.
    EXPECT_EQ(entries_of(c.text)[2].content, expected) << c.name;
  }
}

TEST(CleanDocx, SameTextSameBytesAndReadsBack) {
  // Holds what a round trip could lose: a leading tab, an empty line, "&" and "<". It does not end
  // in white space, which extraction trims.
  const std::string text = "[PERSON_1] vu le [DATE_1].\n\tTraitement & suivi <3\n\nFin";
  auto a = export_clean_docx(text);
  auto b = export_clean_docx(text);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->view(), b->view());
  auto back = extract_docx_text(a->bytes());
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->view(), text);
}

}  // namespace
}  // namespace quorvel::ingest
