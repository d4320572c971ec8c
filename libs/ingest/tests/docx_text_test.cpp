/*
 * Tests what text comes out of a DOCX archive and how bad archives fail. Most archives are built
 * in memory by the ZIP fixture and go through extract(), which turns text and errors alike into
 * one string to compare. The parameterised cases cover the markup inside the body. The tests after
 * them cover the order of the parts, notes, a byte order mark, limits, encryption and a document
 * from a real word processor.
 */
#include "quorvel/ingest/docx.hpp"

#include "zip_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quorvel::ingest {
namespace {

using testing::as_bytes;
using testing::make_docx_with_body;
using testing::make_zip;
using testing::wrap_document;

// A failure becomes "ERROR " and its message, so a test that expected text shows the reason when
// it breaks. The text is copied out because the buffer behind the view ends with this function.
std::string extract(const std::string& docx, const DocxLimits& limits = {}) {
  auto text = extract_docx_text(as_bytes(docx), limits);
  if (!text) return "ERROR " + text.error().message();
  return std::string(text->view());
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct BodyCase {
  const char* name;
  std::string body;
  std::string expected;
};

class DocxBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(DocxBody, ReadsText) { EXPECT_EQ(extract(make_docx_with_body(GetParam().body)), GetParam().expected); }

// How an empty element is written matters. Between "a" and "b", a self-closing paragraph adds
// nothing and gives "a\nb", while an opened and closed one gives "a\n\nb"; a tab counts only when
// self-closing. Elements match by their local name, so x:p and a bare p are both paragraphs. The
// unknown reference &bogus; does not fail its case because it stands outside a text element,
// whereas the Failures test puts &nbsp; inside one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocxBody,
    ::testing::Values(
        BodyCase{"self_closing_paragraph_adds_nothing", "<w:p><w:r><w:t>Hello</w:t></w:r></w:p><w:p/>", "Hello"},
        BodyCase{"self_closing_paragraph_between_lines",
                 "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>b</w:t></w:r></w:p>", "a\nb"},
        BodyCase{"empty_paragraph_is_a_line",
                 "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p>", "a\n\nb"},
        BodyCase{"tab_and_break",
                 "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t></w:r></w:p>",
                 "a\tb\nc\nd"},
        BodyCase{"tab_with_content_is_no_tab", "<w:p><w:r><w:t>a</w:t><w:tab></w:tab><w:t>b</w:t></w:r></w:p>", "ab"},
        BodyCase{"whitespace_only_runs_kept",
                 "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:t>b</w:t></w:r></w:p>",
                 "a b"},
        BodyCase{"leading_white_space_kept_trailing_trimmed", "<w:p><w:r><w:t>  x  </w:t></w:r></w:p>", "  x"},
        BodyCase{"references_resolved", "<w:p><w:r><w:t>&amp;&lt;&gt;&quot;&apos;&#233;&#x263A;</w:t></w:r></w:p>",
                 "&<>\"'\xC3\xA9\xE2\x98\xBA"},
        BodyCase{"text_outside_text_elements_ignored",
                 "<w:p><w:r><w:instrText>PAGE &bogus;</w:instrText><w:t>x</w:t></w:r></w:p>", "x"},
        BodyCase{"any_prefix_matches", "<x:p><x:r><x:t>y</x:t></x:r></x:p><p><t>z</t></p>", "y\nz"},
        BodyCase{"comments_cdata_and_instructions_ignored",
                 "<w:p><!-- note --><?pi x?><w:r><w:t>a<![CDATA[hidden]]>b</w:t></w:r></w:p>", "ab"},
        BodyCase{"attribute_with_angle_bracket", "<w:p w:x=\"a>b\"/><w:p><w:r><w:t>k</w:t></w:r></w:p>", "k"},
        BodyCase{"empty_body", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// document.xml leads although footer1.xml stands first in the archive. The other parts keep the
// archive's order, which here puts the footer before the header. styles.xml is not read, and
// header2.xml, which holds only spaces, does not even leave a separator behind.
TEST(DocxText, BodyFirstThenHeadersAndFootersInDirectoryOrder) {
  auto part = [](const char* text) { return wrap_document(std::string("<w:p><w:r><w:t>") + text + "</w:t></w:r></w:p>"); };
  std::string docx = make_zip({{"word/footer1.xml", part("Footer")},
                               {"word/document.xml", part("Body")},
                               {"word/styles.xml", part("Styles")},
                               {"word/header1.xml", part("Header")},
                               {"word/header2.xml", part("   ")}});
  EXPECT_EQ(extract(docx), "Body\n\nFooter\n\nHeader");
  // Headers and footers alone are read too.
  EXPECT_EQ(extract(make_zip({{"word/header1.xml", part("Only")}})), "Only");
}

// Footnotes and endnotes as a word processor writes them: the separator
// notes come first and hold no text; the references in the body give nothing.
// The comment is a reviewer's remark and stays out of the text.
TEST(DocxText, FootnotesAndEndnotesAfterTheBodyCommentsLeftOut) {
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  // Builds a notes part with the two separator notes and one real note. The real note's text
  // starts with a space inside its own run, as the expected result shows.
  auto notes = [&](const char* root, const char* note, const char* text) {
    const std::string n(note);
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + root + " " + ns + ">" +
           "<w:" + n + " w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:" + n + "><w:" + n +
           " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:" + n +
           "><w:" + n + " w:id=\"1\"><w:p><w:r><w:" + n + "Ref/></w:r><w:r><w:t xml:space=\"preserve\"> " + text +
           "</w:t></w:r></w:p></w:" + n + "></w:" + root + ">";
  };
  const std::string body =
      "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>Seen by Dr Martin</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>"
      "<w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
      "<w:r><w:endnoteReference w:id=\"1\"/></w:r></w:p>";
  const std::string comments = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:comments " + ns +
                               "><w:comment w:id=\"0\" w:author=\"Reviewer\"><w:p><w:r><w:t>Call Anna Peeters"
                               "</w:t></w:r></w:p></w:comment></w:comments>";
  // The comments part is really in the archive and stands before the notes, so its text would show
  // in the result if the part were read.
  const std::string docx = make_zip({{"[Content_Types].xml", "<Types/>"},
                                     {"word/document.xml", wrap_document(body)},
                                     {"word/comments.xml", comments},
                                     {"word/footnotes.xml", notes("footnotes", "footnote", "Born 12 May 1961")},
                                     {"word/endnotes.xml", notes("endnotes", "endnote", "Address: 4 Rue Haute")}});
  // Parts are joined by a blank line. The space before "Born" and "Address" comes from the notes'
  // runs, since white space at the start of a part is kept.
  EXPECT_EQ(extract(docx), "Seen by Dr Martin\n\n Born 12 May 1961\n\n Address: 4 Rue Haute");
}

TEST(DocxText, XmlWithByteOrderMark) {
  // The mark's three bytes come before the markup and must neither fail the parse nor appear in
  // the text.
  std::string xml = "\xEF\xBB\xBF" + wrap_document("<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p/>");
  EXPECT_EQ(extract(make_zip({{"word/document.xml", xml}})), "a");
}

TEST(DocxText, Failures) {
  // Half of this archive makes the "truncated" case: ZIP keeps its central directory at the end,
  // so the cut takes it away.
  std::string valid = make_docx_with_body("<w:p><w:r><w:t>ok</w:t></w:r></w:p>");
  // Only the start of each message is compared, which leaves byte offsets and some of the reasons
  // open. The limits are set so that one of them trips: four entries against 3, or 3 MiB of spaces
  // against a part limit of 1 MiB. For the total, two parts of about 600 KiB each fit the 1 MiB
  // part limit, but their 1200 KiB together pass the total of 1 MiB.
  struct Case {
    const char* name;
    std::string docx;
    DocxLimits limits;
    std::string expected_start;
  } cases[] = {
      {"not_a_zip", "plain text, not an archive", {}, "ERROR DOCX archive error: Not a zip archive"},
      {"truncated", valid.substr(0, valid.size() / 2), {}, "ERROR DOCX archive error: "},
      {"no_text_part", make_zip({{"content.xml", "<a/>"}}), {},
       "ERROR DOCX archive error: word/document.xml not found in DOCX archive"},
      {"unknown_entity", make_docx_with_body("<w:p><w:r><w:t>&nbsp;</w:t></w:r></w:p>"), {},
       "ERROR DOCX archive error: unresolvable reference at byte "},
      {"bad_character_reference", make_docx_with_body("<w:p><w:r><w:t>&#0;</w:t></w:r></w:p>"), {},
       "ERROR DOCX archive error: unresolvable reference"},
      {"mismatched_tags", make_docx_with_body("<w:p><w:r><w:t>x</w:r></w:p>"), {},
       "ERROR DOCX archive error: XML error at byte "},
      {"not_utf8", make_docx_with_body("<w:p><w:r><w:t>\xFF</w:t></w:r></w:p>"), {},
       "ERROR DOCX archive error: invalid utf-8 sequence of 1 bytes from index "},
      {"too_many_entries",
       make_zip({{"a", ""}, {"b", ""}, {"c", ""}, {"word/document.xml", wrap_document("")}}),
       DocxLimits{.max_entries = 3}, "ERROR DOCX archive error: the archive has more than 3 entries"},
      {"inflates_past_the_cap", make_docx_with_body(std::string(3 << 20, ' ')), DocxLimits{.max_part_bytes = 1 << 20},
       "ERROR DOCX archive error: a text part inflates past the limit of 1 MiB"},
      {"all_parts_past_the_total",
       make_zip({{"word/document.xml", wrap_document(std::string(600 << 10, ' '))},
                 {"word/header1.xml", wrap_document(std::string(600 << 10, ' '))}}),
       DocxLimits{.max_part_bytes = 1 << 20, .max_total_bytes = 1 << 20},
       "ERROR DOCX archive error: a text part inflates past the limit"},
      {"too_deep", make_docx_with_body([] {
         std::string s;
         // 2000 levels are twice what the message allows. The end tags below balance them, so the
         // depth is the only thing wrong with the markup.
         for (int i = 0; i < 2000; ++i) s += "<a>";
         for (int i = 0; i < 2000; ++i) s += "</a>";
         return s;
       }()),
       {}, "ERROR DOCX archive error: XML nesting deeper than 1000 levels"},
      {"too_much_markup", make_docx_with_body([] {
         std::string s;
         // These siblings add no depth and come to 400,000 bytes, well under the 1 MiB set as
         // max_tree_bytes. The case therefore fails only if the limit counts what the parsed
         // elements take up and not the length of the markup.
         for (int i = 0; i < 100000; ++i) s += "<a/>";
         return s;
       }()),
       DocxLimits{.max_tree_bytes = 1 << 20}, "ERROR DOCX archive error: a text part has too much markup to read"},
  };
  for (const auto& c : cases) {
    std::string got = extract(c.docx, c.limits);
    EXPECT_TRUE(got.starts_with(c.expected_start)) << c.name << ": " << got;
  }
}

// The encrypted entry is not a text part, and document.xml could be read without a password. Still
// the whole extraction fails, and no partial text is returned.
TEST(DocxText, EncryptedEntryFailsTheExtraction) {
  std::string docx = make_zip({{"word/document.xml", wrap_document("<w:p><w:r><w:t>x</w:t></w:r></w:p>")},
                               {"word/media/secret.bin", "data", false, true}});
  EXPECT_EQ(extract(docx), "ERROR DOCX archive error: No password provided");
}

TEST(DocxText, DocumentWrittenByLibreOffice) {
  // Made with LibreOffice Writer 7.4 from a letter with a header and a
  // footer, a tab, a line break and a bulleted list.
  std::ifstream in(std::string(QUORVEL_INGEST_TEST_DATA) + "/libreoffice-letter.docx", std::ios::binary);
  // Stops here when the file cannot be opened; otherwise the empty input would show up as a
  // misleading archive error.
  ASSERT_TRUE(in);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // A line break inside a paragraph and the end of a paragraph both give one "\n", so the result
  // does not tell them apart. List items come out as plain lines without a bullet sign, and the
  // header and footer follow the body, each after a blank line.
  EXPECT_EQ(extract(bytes.str()),
            "Patient: Jan Peeters\tDossier 4711\n"
            "Cher confrère,\n"
            "Je vois ce jour M. Peeters\npour un contrôle.\n"
            "Glucose 95 mg/dL 70-110\n"
            "Contrôle dans 3 mois\n"
            "Revoir le bilan\n\n"
            "Cabinet Dr Janssens\n\n"
            "Page de pied");
}

}  // namespace
}  // namespace quorvel::ingest
