/*
 * Checks the audit of a PDF's objects: the /Info dictionary, XMP, annotations and page content.
 * Each test describes a document in a FixtureLayout, and the audit helper turns it into bytes,
 * runs audit_pdf_objects and returns the findings for an exact comparison, order included. Input
 * that does not parse bypasses the helper, because there the error itself is the result.
 */
#include "audit/leak_audit_objects.hpp"

#include <quorvel/testsupport/qpdf_fixtures.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace quorvel::pdf::audit {
namespace {

using testing::AnnotsForm;
using testing::ContentForm;
using testing::FixturePage;
using testing::FixtureLayout;
using testing::make_fixture_pdf;
using ::testing::ElementsAre;

// Only a view: the string must outlive the span, so a temporary that ends before the span is used
// will not do.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Besides returning the findings, checks for each layout that all three parts were reported as
// checked and that the page count is right.
std::vector<LeakFinding> audit(const FixtureLayout& layout, const std::vector<std::string>& terms,
                               ObjectAuditLimits limits = {}) {
  const std::string pdf = make_fixture_pdf(layout);
  const auto needles = build_needles(terms);
  std::vector<std::string> checked;
  auto outcome = audit_pdf_objects(bytes_of(pdf), needles, checked, limits);
  EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : outcome.error());
  // The failure is already recorded above, so a test that expects no findings still fails when
  // this returns an empty list.
  if (!outcome) return {};
  EXPECT_THAT(checked, ElementsAre("PDF /Info metadata dictionary", "XMP /Metadata XML streams",
                                   "Page /Annots annotations"));
  EXPECT_EQ(outcome->page_count, layout.pages.size());
  return outcome->findings;
}

TEST(ObjectAudit, CleanDocumentHasNoFindings) {
  FixtureLayout layout;
  // A page without content is no finding, unlike content that is there but cannot be read.
  layout.pages = {FixturePage{"q 10 0 0 10 0 0 cm /Im0 Do Q"}, FixturePage{"", ContentForm::Missing}};
  EXPECT_TRUE(audit(layout, {"Jan Peeters"}).empty());
}

TEST(ObjectAudit, InfoEntries) {
  FixtureLayout layout;
  // Three outcomes side by side: Title is reported for being present, Creator only for the name in
  // it, and Author for both. The findings come out in key order, not in the order given here.
  layout.info = {{"Title", ""}, {"Creator", "Letter for JAN PEETERS"}, {"Author", testing::utf16be("Jan Peeters")}};
  EXPECT_THAT(audit(layout, {"Jan Peeters"}),
              ElementsAre(LeakFinding{"qpdf:/Info/Author", "Forbidden string 'Jan Peeters' found in /Info"},
                          LeakFinding{"qpdf:/Info/Author", "Residual /Info/Author metadata present"},
                          LeakFinding{"qpdf:/Info/Creator", "Forbidden string 'Jan Peeters' found in /Info"},
                          LeakFinding{"qpdf:/Info/Title", "Residual /Info/Title metadata present"}));
}

TEST(ObjectAudit, InfoInPdfDocEncodingAndDirectDictionary) {
  FixtureLayout layout;
  // The literal is split because a hex escape takes in every hex digit that follows, and the final
  // a would become part of it.
  layout.info = {{"Producer", "Jos\xe9 Garc\xed" "a"}};  // PDFDocEncoding é, í
  layout.info_direct = true;
  EXPECT_THAT(audit(layout, {"Jos\u00e9 Garc\u00eda"}),
              ElementsAre(LeakFinding{"qpdf:/Info/Producer",
                                      "Forbidden string 'Jos\u00e9 Garc\u00eda' found in /Info"}));
}

TEST(ObjectAudit, XmpTitleAndNeedle) {
  FixtureLayout layout;
  layout.xmp = "<x:xmpmeta><dc:title><rdf:Alt><rdf:li>Jan Peeters</rdf:li></rdf:Alt></dc:title></x:xmpmeta>";
  // Only the term that occurs is reported, in the spelling of the search term, and the title
  // element is a finding of its own.
  EXPECT_THAT(audit(layout, {"jan peeters", "Marie Claes"}),
              ElementsAre(LeakFinding{"qpdf:XMP", "Forbidden string 'jan peeters' found in XMP stream"},
                          LeakFinding{"qpdf:XMP", "Residual XMP dc:creator / dc:title metadata present"}));
}

TEST(ObjectAudit, Annotations) {
  struct Case {
    AnnotsForm form;
    bool finding;
  };
  // An empty array written directly in the page passes, but a reference to an empty array counts
  // as annotations.
  for (const Case c : {Case{AnnotsForm::None, false}, Case{AnnotsForm::EmptyArray, false},
                       Case{AnnotsForm::ReferenceToEmptyArray, true}, Case{AnnotsForm::OneAnnotation, true}}) {
    FixtureLayout layout;
    layout.pages = {FixturePage{}, FixturePage{}};
    // Index 1 is reported as page_2, since page numbers in findings start at 1.
    layout.pages[1].annots = c.form;
    // With no search terms, only the annotations themselves can give a finding.
    const auto findings = audit(layout, {});
    if (c.finding) {
      EXPECT_THAT(findings, ElementsAre(LeakFinding{"qpdf:page_2:/Annots", "Residual PDF annotations present"}));
    } else {
      EXPECT_TRUE(findings.empty()) << static_cast<int>(c.form);
    }
  }
}

TEST(ObjectAudit, ContentStreams) {
  const std::string stream_hit = "Forbidden string 'Jan Peeters' found in raw page content stream";
  struct Case {
    const char* name;
    FixturePage page;
    std::vector<LeakFinding> expected;
  };
  // The name is hidden in a different way in each case: by compression, as UTF-16 in hex digits,
  // or in the page's properties, where the content holds only the key MC0. A name found both in
  // the raw stream and in /ActualText gives one finding. The inline image case makes sure that
  // scanning resumes after EI, and a stream that cannot be decoded is reported, not passed over.
  const Case cases[] = {
      {"deflated text", {"BT (Dear JAN PEETERS,) Tj ET", ContentForm::Deflated}, {{"qpdf:page_1:stream", stream_hit}}},
      {"utf-16 actual text",
       {"/Span <</ActualText <FEFF004A0061006E0020005000650065007400650072007300>>> BDC (x) Tj EMC"},
       {{"qpdf:page_1:stream", stream_hit}}},
      {"actual text through properties", {"/Span /MC0 BDC EMC", ContentForm::Plain, AnnotsForm::None,
                                          {{"MC0", testing::utf16be("Jan Peeters")}}},
       {{"qpdf:page_1:stream", stream_hit}}},
      {"raw and actual text report once",
       {"/Span <</ActualText (Jan Peeters)>> BDC (Jan Peeters) Tj EMC"}, {{"qpdf:page_1:stream", stream_hit}}},
      {"inline image data is skipped",
       {"BI /W 1 /H 1 /BPC 8 /CS /G ID \x01 EI /Span <</ActualText <FEFF004A0061006E0020005000650065007400650072007300>>> BDC EMC"},
       {{"qpdf:page_1:stream", stream_hit}}},
      {"corrupt flate", {"", ContentForm::CorruptFlate},
       {{"qpdf:page_1:stream", "Page content stream could not be read"}}},
      {"other text", {"BT (Dear Sir,) Tj ET"}, {}},
  };
  for (const Case& c : cases) {
    FixtureLayout layout;
    layout.pages = {c.page};
    EXPECT_EQ(audit(layout, {"Jan Peeters"}), c.expected) << c.name;
  }
}

TEST(ObjectAudit, ContentPastTheSizeLimitIsUnreadable) {
  FixtureLayout layout;
  // The stream decodes to 5016 bytes but is far shorter than 1000 when compressed, so the limit
  // must apply to decoded data. The name goes unreported, and the page counts as unreadable
  // instead of passing.
  layout.pages = {FixturePage{std::string(5000, ' ') + "(Jan Peeters) Tj", ContentForm::Deflated}};
  EXPECT_THAT(audit(layout, {"Jan Peeters"}, ObjectAuditLimits{1000}),
              ElementsAre(LeakFinding{"qpdf:page_1:stream", "Page content stream could not be read"}));
}

TEST(ObjectAudit, TwoCharacterNeedlesAreWholeWords) {
  FixtureLayout layout;
  // The letters jd also occur inside adjdb, but with letters on both sides; on page 2 a blank and
  // a bracket set JD apart.
  layout.pages = {FixturePage{"BT (adjdb) Tj ET"}, FixturePage{"BT (Signed: JD) Tj ET"}};
  EXPECT_THAT(audit(layout, {"JD"}),
              ElementsAre(LeakFinding{"qpdf:page_2:stream", "Forbidden string 'JD' found in raw page content stream"}));
}

TEST(ObjectAudit, UnparseableBytesAreAnError) {
  const std::string junk = "this is not a PDF at all";
  std::vector<std::string> checked;
  auto outcome = audit_pdf_objects(bytes_of(junk), {}, checked);
  ASSERT_FALSE(outcome.has_value());
  // Only the prefix is compared, as the rest is qpdf's own wording. The leading :: is needed
  // because testing alone finds the project's namespace here.
  EXPECT_THAT(outcome.error(), ::testing::StartsWith("qpdf failed to parse PDF: "));
}

}  // namespace
}  // namespace quorvel::pdf::audit
