// What extraction reads beyond a page's content stream, and when it stops
// trusting the text layer: annotation and field texts as layer words,
// annotation rectangles read again on their own, pages drawn with glyph
// outlines, layers that disagree with the page, and the normalised images
// recognition gets. Real PDFs made at test time, scripted recognition.
#include "fake_ocr.hpp"
#include <quorvel/testsupport/pdf_fixtures.hpp>
#include "extract/layer_trust.hpp"
#include <quorvel/testsupport/picture_ocr.hpp>
#include "recognition/recognition_image.hpp"
#include "recognition/region_sheet.hpp"

#include <quorvel/image/image.hpp>
#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/leak_audit.hpp>
#include <quorvel/pdf/pdfium_loader.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quorvel::pdf {
namespace {

using testing::Bytes;
using testing::PageLayout;
using testing::ScriptedOcr;

// An A4 page in points. rect_box divides by these numbers, so the boxes it gives are right just
// for fixtures of this page size.
constexpr double kW = 595.28, kH = 841.89;

// The runs give their height from the top of the page: a run at 800 is a footer. The rectangles
// passed to the field and annotation helpers count from the bottom instead, so the two can't be
// mixed.
const PageLayout kLetter{.runs = {{72, 100, "Concerne : Madame Marie Dubois"},
                                  {72, 130, "Examen clinique sans particularite, tension normale."}}};

Result<ocr::OcrDocument, PdfError> extract(const Bytes& pdf, const ScriptedOcr& ocr, bool verify = false) {
  return extract::extract_pdf_document(pdf, ocr, extract::ExtractOptions{.verify_text_layer = verify});
}

// The rectangle (x, y, w, h in points, bottom-left origin) as a box of the page.
ocr::NormBox rect_box(double x, double y, double w, double h) {
  // Turns the vertical axis round, since page boxes start at the top. For a rectangle at y 500
  // with height 20 the top edge is (841.89 - 520) / 841.89, about 0.38.
  return ocr::NormBox::clamped(static_cast<float>(x / kW), static_cast<float>((kH - y - h) / kH),
                               static_cast<float>(w / kW), static_cast<float>(h / kH));
}

bool inside(const ocr::NormBox& inner, const ocr::NormBox& outer, float slack = 0.002f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack &&
         inner.y + inner.height <= outer.y + outer.height + slack;
}

// Gives the first word whose text matches exactly, or null. The pointer leads into the page's own
// list, so it is valid as long as the document is.
const ocr::OcrWord* word(const ocr::OcrPage& page, std::string_view text) {
  for (const auto& w : page.words)
    if (w.text == text) return &w;
  return nullptr;
}

TEST(PageReading, FieldValuesAndAnnotationTextsAreLayerWordsInTheirRectangles) {
  const Bytes base = testing::make_text_pdf({kLetter});
  struct Case {
    const char* name;
    Bytes pdf;
    ocr::NormBox rect;
    std::vector<std::string> words;
  };
  // The words show where the reader has to split and where it must not: the spaced IBAN gives four
  // words, but the comb field has to give one word although its digits stand far apart.
  const Case cases[] = {
      {"national number in a field",
       testing::with_field_value(base, 0, "85.07.30-033.28", 300, 500),
       rect_box(300, 500, 220, 20),
       {"85.07.30-033.28"}},
      {"e-mail in a field",
       testing::with_field_value(base, 0, "sofie.lambert@example.be", 100, 300),
       rect_box(100, 300, 220, 20),
       {"sofie.lambert@example.be"}},
      {"IBAN in a field",
       testing::with_field_value(base, 0, "BE71 0961 2345 6769", 300, 200, 12),
       rect_box(300, 200, 220, 22),
       {"BE71", "0961", "2345", "6769"}},
      {"comb field, digits set apart",
       testing::with_field_value(base, 0, "85073003328", 300, 500, 10, 9),
       rect_box(300, 500, 220, 20),
       {"85073003328"}},
      {"field the viewer draws (no appearance)",
       testing::with_filled_field(base, 0, false),
       rect_box(300, 500, 200, 24),
       {"Jane", "Doe"}},
      {"note drawn by its appearance",
       testing::with_free_text(base, 0, "NISS 85.07.30-033.28", 250, 650),
       rect_box(250, 650, 260, 24),
       {"NISS", "85.07.30-033.28"}},
  };
  for (const Case& c : cases) {
    ScriptedOcr ocr;
    auto doc = extract(c.pdf, ocr);
    ASSERT_TRUE(doc) << c.name << ": " << doc.error().message();
    const ocr::OcrPage& page = doc->pages.at(0);
    EXPECT_EQ(page.mode, "mixed") << c.name;
    std::string line;
    // Rebuilds the line with single spaces, so the search below also shows that the words stand
    // next to each other and in order.
    for (const auto& w : c.words) line += (line.empty() ? "" : " ") + w;
    EXPECT_NE(page.text.find(line), std::string::npos) << c.name << ": " << page.text;
    EXPECT_NE(doc->combined_text.find(line), std::string::npos) << c.name;
    for (const auto& w : c.words) {
      const ocr::OcrWord* found = word(page, w);
      ASSERT_NE(found, nullptr) << c.name << ": " << w;
      // Words from the text layer carry no confidence. That tells them apart from recognised
      // words, which do.
      EXPECT_FALSE(found->confidence) << c.name;
      EXPECT_TRUE(inside(found->bbox, c.rect)) << c.name << ": " << w;
    }
  }
}

TEST(PageReading, AnnotationContentsStandInForAnAppearanceWithoutText) {
  // A square drawn by its appearance (no text) whose note says a phone number.
  Bytes pdf = testing::with_annotation(testing::make_text_pdf({kLetter}), 0, true);
  // The drawn text is empty, so the phone number exists in the annotation's contents alone.
  pdf = testing::with_free_text(pdf, 0, "", 100, 400, "Rappeler au 0471 23 45 67");
  ScriptedOcr ocr;
  auto doc = extract(pdf, ocr);
  ASSERT_TRUE(doc) << doc.error().message();
  const ocr::OcrPage& page = doc->pages.at(0);
  EXPECT_NE(page.text.find("Rappeler au 0471 23 45 67"), std::string::npos) << page.text;
  const ocr::OcrWord* number = word(page, "0471");
  ASSERT_NE(number, nullptr);
  // The whole rectangle (to the pixel): there are no glyph boxes.
  const ocr::NormBox rect = rect_box(100, 400, 260, 24);
  // Containment in both directions means the two boxes are equal within the slack.
  EXPECT_TRUE(inside(number->bbox, rect) && inside(rect, number->bbox));
}

TEST(PageReading, AnnotationRectanglesAreRecognisedAgainOnOneSheet) {
  Bytes pdf = testing::with_free_text(testing::make_text_pdf({kLetter}), 0, "NISS 85.07.30-033.28", 250, 650);
  pdf = testing::with_field_value(pdf, 0, "Sofie Lambert", 72, 500);
  ScriptedOcr ocr;
  // Answers are handed out in the order they are scripted, so this one goes to the whole page and
  // the next to the sheet.
  ocr.then(ScriptedOcr::page("Concerne : Madame Marie Dubois"));  // the whole page drops both
  // The sheet: the note's crop on top, the field's below; the misread second
  // line is new, the first is already known.
  ocr.then(ScriptedOcr::page("NISS 85.07.30-033.28\nSofe Lambert",
                             {{"Sofe", 0.8f, ocr::NormBox::clamped(0.02f, 0.7f, 0.2f, 0.2f)}}));
  auto doc = extract(pdf, ocr);
  ASSERT_TRUE(doc) << doc.error().message();
  // One call for the page and one for the sheet, although there are two annotations.
  ASSERT_EQ(ocr.images.size(), 2u);
  auto sheet = image::decode_png_rgba(ocr.images[1]);
  ASSERT_TRUE(sheet);
  // Both crops at 300 dpi with their 4-point margins, one gap between them.
  EXPECT_NEAR(sheet->width(), (260 + 8) * 300 / 72.0, 3);
  // The note is 24 points high and the field 20, each with 8 points of margin: 60 points, or 250
  // pixels, plus a gap of 60 pixels makes 310.
  EXPECT_NEAR(sheet->height(), (24 + 8 + 20 + 8) * 300 / 72.0 + 60, 4);
  const ocr::OcrPage& page = doc->pages.at(0);
  EXPECT_EQ(page.mode, "mixed");
  // The sheet's first line is already in the text and isn't repeated. The misread name differs
  // from the layer's, so it is added after the correct one and does not replace it.
  EXPECT_EQ(page.text,
            "Concerne : Madame Marie Dubois\nExamen clinique sans particularite, tension normale.\n"
            "NISS 85.07.30-033.28\nSofie Lambert\nSofe Lambert");
  const ocr::OcrWord* read = word(page, "Sofe");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->confidence, 0.8f);
  // The word starts at 0.7 of 310 rows, about row 217. The field's strip begins near row 193,
  // after 133 rows of note and 60 of gap, so the word has to land in the field's rectangle and not
  // in the note's.
  EXPECT_TRUE(inside(read->bbox, rect_box(72 - 4, 500 - 4, 220 + 8, 20 + 8))) << read->bbox.x << " " << read->bbox.y;
}

TEST(PageReading, GlyphOutlinesMakeThePageRecognised) {
  struct Case {
    const char* name;
    std::string outlined;
    const char* mode;
    std::size_t calls;
  };
  const Case cases[] = {
      {"footer drawn as outlines", "Sofie Lambert - 0471 23 45 67 - 12/03/1985", "mixed", 1},
      {"one outlined letter", "o", "digital", 0},
      {"no outlines", "", "digital", 0},
  };
  for (const Case& c : cases) {
    PageLayout layout = kLetter;
    // An outlined run is drawn as shapes, so its text is missing from the text layer.
    if (!c.outlined.empty()) layout.runs.push_back({72, 800, c.outlined, 8, 0.6, 0.6, 0.6, /*outlined=*/true});
    ScriptedOcr ocr;
    ocr.then(ScriptedOcr::page("Concerne : Madame Marie Dubois\nSofie Lambert - 0471 23 45 67 - 12/03/1985"));
    auto doc = extract(testing::make_text_pdf({layout}), ocr);
    ASSERT_TRUE(doc) << c.name << ": " << doc.error().message();
    const ocr::OcrPage& page = doc->pages.at(0);
    EXPECT_EQ(page.mode, c.mode) << c.name;
    EXPECT_EQ(ocr.images.size(), c.calls) << c.name;
    // The number can reach the text through recognition alone, so it must be present exactly when
    // a picture was sent.
    EXPECT_EQ(page.text.find("0471") != std::string::npos, c.calls > 0) << c.name;
  }
}

TEST(PageReading, ALayerThatDisagreesWithThePageGivesWayToRecognition) {
  const Bytes sound = testing::make_text_pdf({kLetter});
  // The layer reads each letter 13 places on, "Concerne" as "Pbaprear", while the page still shows
  // the right letters.
  const Bytes shifted = testing::with_shifted_to_unicode(sound);
  const std::string shown = "Concerne : Madame Marie Dubois\nExamen clinique sans particularite, tension normale.";
  struct Case {
    const char* name;
    Bytes pdf;
    bool verify;
    // Handed out in order. With verification on, the first answer is for the sample of words and
    // the second, if it is needed, for the whole page.
    std::vector<std::string> answers;
    const char* mode;
    std::size_t calls;
  };
  // Without verification a wrong layer goes unnoticed unless something else on the page calls for
  // recognition, as the logo does; then the page reading itself exposes the layer and no sample is
  // needed. A sample that agrees costs one call and keeps the layer. A sample that reads nothing
  // is no evidence against the layer, so the layer stays.
  const Case cases[] = {
      {"shifted layer, not verified", shifted, false, {}, "digital", 0},
      {"shifted layer, sample read",
       shifted,
       true,
       {"Concerne Madame Marie Dubois clinique particularite", shown},
       "ocr",
       2},
      {"sound layer, sample read", sound, true, {"Concerne Madame Marie Dubois clinique particularite"}, "digital", 1},
      {"sample reads nothing", shifted, true, {""}, "digital", 1},
      {"shifted layer under a logo", testing::with_image(shifted, 0, 0), false, {shown}, "ocr", 1},
  };
  for (const Case& c : cases) {
    ScriptedOcr ocr;
    for (const auto& a : c.answers) ocr.then(ScriptedOcr::page(a));
    auto doc = extract(c.pdf, ocr, c.verify);
    ASSERT_TRUE(doc) << c.name << ": " << doc.error().message();
    const ocr::OcrPage& page = doc->pages.at(0);
    EXPECT_EQ(page.mode, c.mode) << c.name;
    EXPECT_EQ(ocr.images.size(), c.calls) << c.name;
    if (std::string_view(c.mode) == "ocr") {
      // In this mode the recognised text replaces the layer. In "mixed" mode both are kept.
      EXPECT_EQ(page.text, shown) << c.name;
      EXPECT_EQ(word(page, "Pbaprear"), nullptr) << c.name;  // the layer's words are not kept
    }
  }
  // The fixture really is what it claims: the layer reads every letter shifted.
  ScriptedOcr none;
  auto doc = extract(shifted, none);
  ASSERT_TRUE(doc);
  // With no verification and nothing else on the page to recognise, the text comes straight from
  // the layer.
  EXPECT_EQ(doc->pages.at(0).text.substr(0, 30), "Pbaprear : Znqnzr Znevr Qhobvf");
}

TEST(PageReading, DisagreementCountsOnlyWordsLongEnoughToCompare) {
  struct Case {
    const char* layer;
    const char* recognised;
    bool disagrees;
  };
  // Case and accents must not count as differences. In the fourth row four of the seven recognised
  // words are in the layer, so the extra words of a logo are not enough to reject it.
  const Case cases[] = {
      {"Pbaprear : Znqnzr Znevr Qhobvf", "Concerne : Madame Marie Dubois", true},
      {"Concerne : Madame Marie Dubois", "CONCERNE : madame Marie Dubois", false},
      {"Médecin traitant : Dr Peeters", "Medecin traitant : Dr Peeters", false},  // accents dropped by OCR
      {"Concerne : Madame Marie Dubois", "Concerne Madame Marie Dubois Logo Clinique Saint", false},  // 3 of 7 new
      {"Pbaprear", "Concerne le", false},  // too few words to tell
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(extract::layer_disagrees(c.layer, c.recognised), c.disagrees) << c.recognised;
}

TEST(PageReading, RecognitionImagesTurnLightInkDarkAndColouredPaperWhite) {
  struct Case {
    std::uint8_t r, g, b;
    // The upper bound comes first. Where both are equal, as for black and white, the result has to
    // be exactly that value.
    int at_most, at_least;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},          // black stays black
      {153, 153, 153, 40, 0},   // 60% grey ink becomes dark
      {255, 255, 0, 255, 200},  // a yellow note's paper reads as white
      {255, 255, 255, 255, 255},
  };
  for (const Case& c : cases) {
    // Alpha starts at 0 so that the check for 255 below shows the normaliser writes it.
    std::vector<std::uint8_t> px = {c.r, c.g, c.b, 0};
    extract::normalise_for_recognition(px, 1, 1, 4);
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
    EXPECT_EQ(px[3], 255);
    EXPECT_LE(px[0], c.at_most) << int(c.r);
    EXPECT_GE(px[0], c.at_least) << int(c.r);
  }

  // What extraction hands to recognition is the normalised page.
  PageLayout grey = kLetter;
  // Drawn as outlines, which sends the page to recognition; without that there would be no picture
  // to look at.
  grey.runs.push_back({72, 800, "Sofie Lambert", 10, 0.6, 0.6, 0.6, true});
  ScriptedOcr ocr;
  auto doc = extract(testing::make_text_pdf({grey}), ocr);
  ASSERT_TRUE(doc);
  ASSERT_EQ(ocr.images.size(), 1u);
  auto img = image::decode_png_rgba(ocr.images[0]);
  ASSERT_TRUE(img);
  int darkest = 255;
  // Starts 10 points above the footer's baseline, because the letter's own lines further up could
  // otherwise supply the dark pixels.
  const int footer_top = static_cast<int>((800 - 10) / kH * img->height());
  for (int y = footer_top; y < img->height(); ++y)
    for (int x = 0; x < img->width(); ++x) darkest = std::min<int>(darkest, img->data()[(y * img->width() + x) * 4]);
  // The footer is drawn in 60% grey, which is 153, so a value under 40 can come from the
  // normalised picture but not from the plain rendering.
  EXPECT_LT(darkest, 40);
}

TEST(PageReading, SheetWordsMoveBackToTheirCropOnThePage) {
  extract::RegionSheet sheet;
  sheet.width = 400;
  sheet.height = 260;
  sheet.page_width = 2000;
  sheet.page_height = 3000;
  // Each strip gives the crop's left and top on the page, its top row on the sheet, and its width
  // and height. The second starts at row 160, which leaves a gap of 60 rows after the first.
  sheet.strips = {{100, 200, 0, 400, 100}, {1000, 2500, 160, 300, 100}};
  ocr::OcrDocument read;
  read.pages.push_back({1,
                        "first\nsecond",
                        400,
                        260,
                        {{"first", 0.9f, ocr::NormBox::clamped(0.1f, 0.1f, 0.25f, 0.2f)},
                         {"gap", 0.5f, ocr::NormBox::clamped(0.1f, 0.45f, 0.1f, 0.05f)},
                         {"second", 0.7f, ocr::NormBox::clamped(0.0f, 0.7f, 0.5f, 0.2f)}},
                        "vision-ocr"});
  const extract::RegionReading r = extract::read_region_sheet(read, sheet);
  EXPECT_EQ(r.text, "first\nsecond");
  // The word "gap" lies at rows 117 to 130, between the strips. It belongs to no crop, so it has
  // no place on the page and is dropped.
  ASSERT_EQ(r.words.size(), 2u);
  EXPECT_EQ(r.words[0].text, "first");
  // 0.1 of the sheet's 400 columns is 40, added to the crop's left edge at 100.
  EXPECT_NEAR(r.words[0].bbox.x, (100 + 40) / 2000.0, 1e-5);
  EXPECT_NEAR(r.words[0].bbox.y, (200 + 26) / 3000.0, 1e-5);
  EXPECT_NEAR(r.words[0].bbox.width, 100 / 2000.0, 1e-5);
  EXPECT_EQ(r.words[1].text, "second");
  EXPECT_NEAR(r.words[1].bbox.x, 1000 / 2000.0, 1e-5);
  // 0.7 of 260 rows is row 182, which is 22 rows into the strip that starts at 160 and so 22 rows
  // below the crop's top at 2500.
  EXPECT_NEAR(r.words[1].bbox.y, (2500 + 182 - 160) / 3000.0, 1e-5);
  EXPECT_NEAR(r.words[1].bbox.width, 200 / 2000.0, 1e-5);  // clipped to its crop's 300 pixels
}

// An annotation's rectangle in page space covers what the page draws for
// it, upright and turned.
TEST(PageReading, AnnotationRectanglesLandOnTheirDrawing) {
  for (const int rotation : {0, 90, 180, 270}) {
    // The page itself is empty, so yellow pixels can come from the annotation alone.
    Bytes pdf = testing::with_free_text(testing::make_text_pdf({PageLayout{}}), 0, "", 100, 400);
    if (rotation) pdf = testing::with_rotation(pdf, rotation);
    auto pdfium = pdfium_loader::load_pdfium();
    ASSERT_TRUE(pdfium);
    auto doc = pdfium->load_document(pdf);
    ASSERT_TRUE(doc);
    auto page = doc->load_page(0);
    ASSERT_TRUE(page);
    const auto annotations = page->drawn_annotations();
    ASSERT_EQ(annotations.size(), 1u);
    ASSERT_TRUE(annotations[0].rect);
    auto png = extract::render_page_to_png(*page, 100);
    ASSERT_TRUE(png);
    auto img = image::decode_png_rgba(png->bytes());
    ASSERT_TRUE(img);
    const auto box =
        extract::pdf_rect_to_norm_box(*page, *annotations[0].rect, static_cast<std::uint32_t>(img->width()),
                                      static_cast<std::uint32_t>(img->height()));
    ASSERT_TRUE(box);
    int in = 0, out = 0;
    for (int y = 0; y < img->height(); ++y) {
      for (int x = 0; x < img->width(); ++x) {
        const std::uint8_t* p = img->data() + (static_cast<std::size_t>(y) * img->width() + x) * 4;
        if (!(p[0] > 200 && p[1] > 200 && p[2] < 80)) continue;  // yellow
        // Allows one pixel at each edge, since a pixel that is partly covered can still pass as
        // yellow.
        const bool within = x + 1 >= box->x * img->width() && x <= (box->x + box->width) * img->width() &&
                            y + 1 >= box->y * img->height() && y <= (box->y + box->height) * img->height();
        (within ? in : out)++;
      }
    }
    // Guards against a pass with nothing drawn. At 100 dpi the note covers about 361 × 33 pixels,
    // some 12000, so 500 is a low floor.
    EXPECT_GT(in, 500) << rotation;
    EXPECT_EQ(out, 0) << rotation;
  }
}

TEST(PageReading, SamplesComeFromEveryFontAndEachFontIsJudgedOnItsOwn) {
  // The two lists run in parallel: entry i of fonts names the font of word i, so both must grow
  // together.
  std::vector<ocr::OcrWord> words;
  std::vector<std::string> fonts;
  for (int i = 0; i < 20; ++i) {
    words.push_back({"body" + std::to_string(i), std::nullopt, ocr::NormBox::clamped(0.01f * i, 0.5f, 0.01f, 0.01f)});
    fonts.push_back("Regular");
  }
  for (const char* name : {"Marie", "Dubois", "Lambert"}) {
    words.push_back({name, std::nullopt, ocr::NormBox::clamped(0.1f, 0.1f, 0.1f, 0.02f)});
    fonts.push_back("Bold");
  }
  words.push_back({"de", std::nullopt, ocr::NormBox::clamped(0.1f, 0.2f, 0.1f, 0.02f)});  // too short to compare
  fonts.push_back("Italic");
  const auto samples = extract::sample_words(words, fonts);
  ASSERT_EQ(samples.size(), extract::kSampleWords);
  // All three bold words are sampled although there are 20 regular ones. Fonts are numbered here
  // by first appearance, which makes Bold number 1.
  EXPECT_EQ(std::ranges::count_if(samples, [](const auto& s) { return s.font == 1; }), 3);
  EXPECT_EQ(samples.front().text, "body0");

  // What recognition read in each sample's crop.
  std::vector<std::string> read;
  // Just the bold samples are wrong. Three wrong words could pass as noise among all samples, but
  // they are all that Bold has.
  for (const auto& s : samples) read.push_back(s.font == 1 ? std::string("Znevr") : s.text);
  EXPECT_TRUE(extract::sample_disagrees(samples, read)) << "one font's words are not what the page shows";
  for (std::size_t i = 0; i < samples.size(); ++i) read[i] = samples[i].font == 1 ? "" : samples[i].text;
  EXPECT_FALSE(extract::sample_disagrees(samples, read)) << "crops that read nothing decide nothing";
  // Punctuation stuck to a word must not count as a difference.
  for (std::size_t i = 0; i < samples.size(); ++i) read[i] = samples[i].text + ",";
  // Sample 0 is a regular word, so its font still has other samples that agree.
  read[0] = "b0dy0";  // one misread word
  EXPECT_FALSE(extract::sample_disagrees(samples, read));
}

TEST(PageReading, EachCharacterKnowsItsFont) {
  PageLayout layout{.runs = {{72, 100, "Concerne :"}, {160, 100, "Marie Dubois", 12, 0, 0, 0, false, true}}};
  const Bytes pdf = testing::make_text_pdf({layout});
  auto pdfium = pdfium_loader::load_pdfium();
  ASSERT_TRUE(pdfium);
  auto doc = pdfium->load_document(pdf);
  ASSERT_TRUE(doc);
  auto page = doc->load_page(0);
  ASSERT_TRUE(page);
  auto text = page->load_text_page();
  ASSERT_TRUE(text);
  std::string regular, bold;
  for (int i = 0; i < text->char_count(); ++i) {
    const char32_t c = text->unicode(i);
    // Leaves out spaces and line breaks, which PDFium can generate itself between runs, so the
    // strings below hold drawn characters alone.
    if (c > 0x7F || c == ' ' || c == '\n' || c == '\r') continue;
    const std::string font = text->font_name(i);
    EXPECT_FALSE(font.empty()) << i;
    (font.find("Bold") != std::string::npos ? bold : regular).push_back(static_cast<char>(c));
  }
  EXPECT_EQ(regular, "Concerne:");
  EXPECT_EQ(bold, "MarieDubois");
}

// Recognition that, like Tesseract's one global threshold, sees only ink
// darker than mid-grey: the audit must still read a footer in 60% grey.
TEST(PageReading, TheAuditReadsLightInk) {
  // 0.6 is grey level 153, above the threshold of 100 used by the recogniser below. The name can
  // be read just if the audit darkens the ink first.
  PageLayout footer{.runs = {{72, 800, "Jan Peeters", 9, 0.6, 0.6, 0.6}}};
  const Bytes pdf = testing::make_text_pdf({footer});
  testing::PictureOcr ocr([](const image::Image& img) -> std::expected<std::string, std::string> {
    for (std::size_t i = 0; i + 3 < img.size_bytes(); i += 4)
      if (img.data()[i] < 100 && img.data()[i + 1] < 100 && img.data()[i + 2] < 100) return std::string("Jan Peeters");
    return std::string();
  });
  const std::vector<std::string> terms = {"Jan Peeters"};
  auto report = audit::verify_pdf_no_leaks_with_ocr(pdf, terms, ocr);
  ASSERT_TRUE(report) << report.error().message();
  // The text layer holds the name as well and would fail the audit by itself, so the test looks
  // for the finding that came from OCR.
  const bool by_ocr =
      std::ranges::any_of(report->findings, [](const LeakFinding& f) { return f.source == "ocr:page_1"; });
  EXPECT_TRUE(by_ocr);
}

// The value's box covers the ink the page shows for it, upright and turned.
TEST(PageReading, FieldWordBoxesLandOnTheDrawnValue) {
  for (const int rotation : {0, 90, 270}) {
    // The page is otherwise empty, so all dark pixels belong to the field's value.
    Bytes pdf = testing::with_field_value(testing::make_text_pdf({PageLayout{}}), 0, "85.07.30-033.28", 300, 500, 14);
    if (rotation) pdf = testing::with_rotation(pdf, rotation);
    ScriptedOcr ocr;
    auto doc = extract(pdf, ocr);
    ASSERT_TRUE(doc) << doc.error().message();
    const ocr::OcrWord* value = word(doc->pages.at(0), "85.07.30-033.28");
    ASSERT_NE(value, nullptr) << rotation;
    ASSERT_FALSE(ocr.images.empty());
    // The first picture is the whole page, so the word's box can be scaled by its width and
    // height.
    auto img = image::decode_png_rgba(ocr.images[0]);
    ASSERT_TRUE(img);
    int in = 0, out = 0;
    // Two pixels of margin on each side take up rounding and the soft edges of the glyphs.
    const int x0 = static_cast<int>(std::floor(value->bbox.x * img->width())) - 2;
    const int y0 = static_cast<int>(std::floor(value->bbox.y * img->height())) - 2;
    const int x1 = static_cast<int>(std::ceil((value->bbox.x + value->bbox.width) * img->width())) + 2;
    const int y1 = static_cast<int>(std::ceil((value->bbox.y + value->bbox.height) * img->height())) + 2;
    for (int y = 0; y < img->height(); ++y) {
      for (int x = 0; x < img->width(); ++x) {
        // One channel is enough, because pictures made for recognition are grey and have equal
        // channels.
        if (img->data()[(static_cast<std::size_t>(y) * img->width() + x) * 4] >= 128) continue;
        (x >= x0 && x < x1 && y >= y0 && y < y1 ? in : out)++;
      }
    }
    EXPECT_GT(in, 100) << rotation;
    EXPECT_EQ(out, 0) << rotation;
  }
}

}  // namespace
}  // namespace quorvel::pdf
