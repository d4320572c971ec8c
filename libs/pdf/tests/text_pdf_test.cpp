/*
 * Generates PDFs from plain text and reads them back in two ways: page_texts() extracts the words
 * of each page through poppler, and structure() collects document information, metadata and fonts
 * through qpdf. The variants with and without document information also go through the leak audit,
 * first its object checks alone and then the whole audit. There ReadsCleanText takes the place of
 * real recognition, so the verdict turns on what the file itself holds. The last tests cover the
 * footers of a long document and the repeatability of the output.
 */
#include "quorvel/pdf/text_pdf.hpp"

#include "audit/leak_audit_objects.hpp"
#include "quorvel/pdf/leak_audit.hpp"
#include "quorvel/pdf/needles.hpp"

#include <gtest/gtest.h>
#include <poppler.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvel::pdf::clean_text {
namespace {

// One line or more for each kind of block: patient data, a subject line, a paragraph, a section
// title, laboratory rows and a bullet. The accents and the micro sign also test the fonts and the
// text extraction.
const char* const kLetter =
    "Patient : [PATIENT]\n"
    "Né le [AGE: 45 ans]\n"
    "\n"
    "Objet : suivi\n"
    "Cher confrère, je vois [PATIENT] ce jour.\n"
    "HÉMATOLOGIE\n"
    "Hémoglobine 13.5 g/dL 12.0-16.0\n"
    "Leucocytes 7.5 10^3/µl 4.0-10.0\n"
    "- contrôle dans 3 mois\n";

// Returns one entry per page. If poppler cannot open the file, the failure is recorded and the
// list is empty, so callers check its size before they index it.
std::vector<std::string> page_texts(const WipedBuffer& pdf) {
  GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
  GError* error = nullptr;
  PopplerDocument* doc = poppler_document_new_from_bytes(bytes, nullptr, &error);
  // The document holds its own reference to the bytes, so ours can go at once, whether or not
  // opening succeeded.
  g_bytes_unref(bytes);
  std::vector<std::string> texts;
  if (doc == nullptr) {
    ADD_FAILURE() << (error ? error->message : "poppler failed");
    if (error) g_error_free(error);
    return texts;
  }
  for (int i = 0; i < poppler_document_get_n_pages(doc); ++i) {
    PopplerPage* page = poppler_document_get_page(doc, i);
    char* text = poppler_page_get_text(page);
    // A page without text still adds an empty string, which keeps the index equal to the page
    // number minus one.
    texts.emplace_back(text ? text : "");
    g_free(text);
    g_object_unref(page);
  }
  g_object_unref(doc);
  return texts;
}

struct Structure {
  std::map<std::string, std::string> info;  // key -> UTF-8 value
  bool has_info = false;
  bool has_metadata = false;
  std::set<std::string> base_fonts;
  // Starts true and is cleared by the first font without an embedded file. A document with no
  // fonts would leave it true, so the test also asserts that base_fonts is not empty.
  bool fonts_embedded = true;
};

void collect_fonts(QPDFObjectHandle font, Structure& s) {
  // A composite font has no descriptor of its own; it sits in the descendant font, so the check
  // moves there. The handle is a by-value parameter, and the caller's stays as it was.
  if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
    font = font.getKey("/DescendantFonts").getArrayItem(0);
  }
  s.base_fonts.insert(font.getKey("/BaseFont").getName());
  QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
  // The key depends on the font format, so any one of the three counts as embedded.
  if (!descriptor.isDictionary() ||
      !(descriptor.hasKey("/FontFile2") || descriptor.hasKey("/FontFile3") || descriptor.hasKey("/FontFile")))
    s.fonts_embedded = false;
}

Structure structure(const WipedBuffer& pdf) {
  Structure s;
  QPDF doc;
  doc.setSuppressWarnings(true);
  // qpdf reads from the caller's buffer without copying it; that holds here because the QPDF
  // object ends with this function.
  doc.processMemoryFile("test.pdf", pdf.data(), pdf.size());
  QPDFObjectHandle info = doc.getTrailer().getKey("/Info");
  // A missing key comes back as a null object, so this tells an absent dictionary from an empty
  // one.
  s.has_info = !info.isNull();
  if (info.isDictionary())
    for (const std::string& key : info.getKeys()) s.info[key] = info.getKey(key).getUTF8Value();
  s.has_metadata = doc.getRoot().hasKey("/Metadata");
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages())
    for (auto& [name, font] : page.getAttribute("/Resources", false).getKey("/Font").ditems()) collect_fonts(font, s);
  return s;
}

TEST(TextPdf, CleanDocumentHoldsTitleProducerAndSubsetFonts) {
  auto pdf = generate_clean_pdf(kLetter);
  ASSERT_TRUE(pdf) << pdf.error();
  ASSERT_TRUE(pdf->view().starts_with("%PDF-"));
  Structure s = structure(*pdf);
  // The whole map is compared, so any further entry, such as a creation date, fails the test as
  // well.
  EXPECT_EQ(s.info, (std::map<std::string, std::string>{{"/Producer", "Quorvel"},
                                                        {"/Title", "Quorvel — Redacted Document (Offline)"}}));
  EXPECT_FALSE(s.has_metadata);
  EXPECT_TRUE(s.fonts_embedded);
  ASSERT_FALSE(s.base_fonts.empty());
  for (const std::string& name : s.base_fonts) {
    // A subset's name is six upper-case letters and "+" before the font's own.
    ASSERT_GT(name.size(), 8u) << name;
    // The name keeps its leading slash, as in "/ABCDEF+DejaVuSans", so the plus sign is at index 7
    // and not 6. The length check above keeps the index in range.
    EXPECT_EQ(name[7], '+') << name;
    EXPECT_NE(name.find("DejaVuSans"), std::string::npos) << name;
  }
  EXPECT_TRUE(s.base_fonts.size() >= 2);  // Book and Bold

  auto texts = page_texts(*pdf);
  ASSERT_EQ(texts.size(), 1u);
  // "Analysis" and "Reference" do not occur in the letter: they are the column titles that the
  // generator adds to the table.
  for (const char* expected : {"Quorvel — Redacted Document (Offline)", "[PATIENT]", "[AGE: 45 ans]", "Hémoglobine",
                               "13.5 g/dL", "12.0-16.0", "µl", "Analysis", "Reference", "HÉMATOLOGIE",
                               "contrôle dans 3 mois", "Redacted locally via Quorvel (Offline)", "Page 1 / 1"})
    EXPECT_NE(texts[0].find(expected), std::string::npos) << expected << "\n" << texts[0];
}

TEST(TextPdf, RestoredVariantChangesOnlyItsTexts) {
  auto pdf = generate_restored_pdf("Bonjour Jan Maes");
  ASSERT_TRUE(pdf) << pdf.error();
  EXPECT_EQ(structure(*pdf).info.at("/Title"), "Quorvel — Restored Document (Processed Locally)");
  auto texts = page_texts(*pdf);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("Restored locally via Quorvel (Offline)"), std::string::npos);
  EXPECT_NE(texts[0].find("Bonjour Jan Maes"), std::string::npos);
}

TEST(TextPdf, WithoutInfoHasNoDocumentInformationAtAll) {
  auto pdf = generate_clean_pdf_without_info(kLetter);
  ASSERT_TRUE(pdf) << pdf.error();
  Structure s = structure(*pdf);
  EXPECT_FALSE(s.has_info);
  EXPECT_FALSE(s.has_metadata);
  // Searches the raw bytes too, since a dictionary the trailer no longer names could still be
  // lying in the file.
  EXPECT_EQ(pdf->view().find("cairo"), std::string_view::npos);
  EXPECT_EQ(pdf->view().find("CreationDate"), std::string_view::npos);
}

TEST(TextPdf, WithoutInfoPassesTheObjectAuditThatFlagsTheTitle) {
  // Neither term occurs in the letter, so a finding can only come from the document's structure.
  std::vector<std::string> terms{"Jan Maes", "1980-02-03"};
  auto needles = build_needles(terms);
  auto findings = [&](const WipedBuffer& pdf) {
    std::vector<std::string> checked;
    auto outcome = audit::audit_pdf_objects(pdf.bytes(), needles, checked);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns one. A
    // failed audit yields an empty list, which equals the expected result for the first file, but
    // this line still fails the test.
    EXPECT_TRUE(outcome) << outcome.error();
    std::vector<std::string> details;
    if (outcome)
      for (const auto& f : outcome->findings) details.push_back(f.detail);
    return details;
  };
  auto without = generate_clean_pdf_without_info(kLetter);
  auto with = generate_clean_pdf(kLetter);
  ASSERT_TRUE(without && with);
  EXPECT_EQ(findings(*without), std::vector<std::string>{});
  // Exactly one finding: the producer entry beside the title draws none.
  EXPECT_EQ(findings(*with), std::vector<std::string>{"Residual /Info/Title metadata present"});
}

// Recognition that reads every rendered page as the clean text it shows.
class ReadsCleanText final : public ocr::OcrProvider {
 public:
  // Returns an error, so a test that came to depend on recognising whole documents would not get
  // made-up text.
  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_pdf_bytes(std::span<const std::uint8_t>, bool) const override {
    return std::unexpected(ocr::OcrError::execution("not used"));
  }
  // Ignores the picture and reports the same single page each time; the text holds no search term,
  // and the combined text and page count agree with that page.
  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_image_bytes(std::span<const std::uint8_t>) const override {
    ocr::OcrDocument doc;
    doc.pages.push_back({1, "Patient : [PATIENT] Cher confrère", 100, 100, {}, "vision-ocr"});
    doc.combined_text = doc.pages[0].text;
    doc.page_count = 1;
    doc.ocr_used = true;
    return doc;
  }
  std::expected<std::vector<ocr::OcrLanguageStatus>, ocr::OcrError> list_available_ocr_languages() const override {
    return std::vector<ocr::OcrLanguageStatus>{};
  }
};

TEST(TextPdf, WithoutInfoPassesTheWholeLeakAudit) {
  std::vector<std::string> terms{"Jan Maes"};
  ReadsCleanText provider;
  auto without = generate_clean_pdf_without_info(kLetter);
  auto with = generate_clean_pdf(kLetter);
  ASSERT_TRUE(without && with);
  auto passed = audit::verify_pdf_no_leaks_with_ocr(without->bytes(), terms, provider, {.ocr_workers = 1});
  ASSERT_TRUE(passed) << passed.error().message();
  EXPECT_TRUE(passed->passed);
  // The same letter, terms and recognition as before, so only the document information can turn
  // the verdict. The audit itself completes: the refusal is a report with passed set to false, not
  // an error.
  auto refused = audit::verify_pdf_no_leaks_with_ocr(with->bytes(), terms, provider, {.ocr_workers = 1});
  ASSERT_TRUE(refused) << refused.error().message();
  EXPECT_FALSE(refused->passed);
}

TEST(TextPdf, EveryPageHasTheFooterWithItsNumber) {
  std::string text;
  // The blank line makes each entry a paragraph of its own, enough to fill at least three pages,
  // so there is a first, a middle and a last one.
  for (int i = 0; i < 150; ++i) text += "Paragraphe " + std::to_string(i) + " du compte rendu\n\n";
  auto pdf = generate_clean_pdf(text);
  ASSERT_TRUE(pdf) << pdf.error();
  auto texts = page_texts(*pdf);
  ASSERT_GE(texts.size(), 3u);
  std::string count = std::to_string(texts.size());
  for (std::size_t p = 0; p < texts.size(); ++p) {
    EXPECT_NE(texts[p].find("Page " + std::to_string(p + 1) + " / " + count), std::string::npos) << p;
    EXPECT_NE(texts[p].find("Redacted locally via Quorvel (Offline)"), std::string::npos) << p;
    // The title belongs to page 1 only. The search text differs from the footer's "Redacted
    // locally", so the footer cannot match it.
    EXPECT_EQ(texts[p].find("Redacted Document (Offline)") != std::string::npos, p == 0) << p;
  }
}

// Anything that varies between runs, such as a time stamp or a random identifier, would break this
// equality.
TEST(TextPdf, SameTextGivesSameBytes) {
  auto a = generate_clean_pdf(kLetter);
  auto b = generate_clean_pdf(kLetter);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->view(), b->view());
}

}  // namespace
}  // namespace quorvel::pdf::clean_text
