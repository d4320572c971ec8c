/*
 * Runs the whole export on a small two-line letter, through burn-in and through the clean-text
 * route, and checks the report, the folder and the error stage. Recognition is replaced by a fixed
 * reply, so each case decides what the audit reads from the page pictures. letter_texts supplies
 * the session in one of three states of the national number, and every export goes to a temporary
 * folder whose whole listing is compared.
 */
#include "quorvel/share_safe/redacted_export.hpp"

#include <quorvel/testsupport/pdf_fixtures.hpp>
#include <quorvel/testsupport/picture_ocr.hpp>

#include <quorvel/core/pass1.hpp>
#include <quorvel/testsupport/files.hpp>

#include <gmock/gmock.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace quorvel::share_safe {
namespace {

using ::testing::ElementsAre;
using pdf::LeakFinding;

// The session of a letter whose national number the scrub missed (or
// found, or found and the user switched off).
constexpr std::string_view kSource = "Patient : Jan Peeters\nNISS : 85.07.30-033.28\n";
// Missed gives the number no span at all, Active makes it a term with a placeholder, and
// SwitchedOff puts it among the kept texts.
enum class NissSpan { Missed, Active, SwitchedOff };

// The offsets are bytes of kSource and must change with it: "Patient : " takes 10 bytes and the
// name 11, so the name is 10 to 21. The line break and "NISS : " take 8 more, and the 15-byte
// number is 29 to 44.
SessionTexts letter_texts(NissSpan niss) {
  std::vector<core::DetectedSpan> spans(1);
  spans[0].start_byte = 10;
  spans[0].end_byte = 21;
  spans[0].replacement = "[PATIENT_1]";
  if (niss != NissSpan::Missed) {
    core::DetectedSpan s;
    s.start_byte = 29;
    s.end_byte = 44;
    s.kind = core::EntityKind::Niss;
    s.replacement = "[NISS_1]";
    s.active = niss == NissSpan::Active;
    spans.push_back(s);
  }
  return session_texts(kSource, spans);
}

// The runs repeat the two lines of kSource, so the terms cut from that text also occur in the PDF.
std::vector<std::uint8_t> letter_pdf() {
  pdf::testing::PageLayout page;
  page.width = 300;  // a small page keeps the pictures small
  page.height = 200;
  page.runs = {{20, 60, "Patient : Jan Peeters"}, {20, 90, "NISS : 85.07.30-033.28"}};
  return pdf::testing::make_text_pdf({page});
}

// Gives the same text for every picture, whatever it shows. The lambda holds its own copy of the
// text.
pdf::testing::PictureOcr reads(std::string text) {
  return pdf::testing::PictureOcr([text](const image::Image&) -> std::expected<std::string, std::string> {
    return text;
  });
}

// The options of a scrub with the medical pack and its be-gp preset.
const core::ScrubOptions& medical() {
  // Built on the first call and shared by the later ones, so the pack is loaded once.
  static const core::ScrubOptions options = [] {
    core::ScrubOptions o;
    o.pack = core::pass1::default_medical_begp_pack();
    return o;
  }();
  return options;
}

// A folder of its own for each test's output, removed afterwards.
class ExportFolder {
 public:
  [[nodiscard]] std::filesystem::path out() const { return folder_.path() / "redacted.pdf"; }
  // Lists every name in the folder, so a leftover temporary file shows up as well as the PDF.
  [[nodiscard]] std::vector<std::string> listing() const { return testsupport::names_in(folder_.path()); }
  [[nodiscard]] std::string written() const { return testsupport::read_file(out()); }

 private:
  testsupport::TempDir folder_{"share-safe"};
};

TEST(RedactedExport, AnIdentifierTheScrubMissedRefusesTheExportUnlessSwitchedOff) {
  const std::vector<std::uint8_t> source = letter_pdf();
  struct Case {
    NissSpan niss;
    std::string output_reads;  // what recognition reads on the burned-in page
    std::vector<LeakFinding> findings;
  };
  // The first two cases read the same number and differ only in the session: its digits,
  // 85073003328, match a kept text only when the span was switched off. In the third the number is
  // a term and recognition no longer reads it.
  const std::vector<Case> cases = {
      {NissSpan::Missed, "Patient : \nNISS : 85.07.30-033.28\n",
       {{"ocr:page_1", "Detected NISS readable on page 1"}}},
      {NissSpan::SwitchedOff, "Patient : \nNISS : 85.07.30-033.28\n", {}},
      {NissSpan::Active, "Patient : \nNISS : \n", {}},
  };
  for (const Case& c : cases) {
    const SessionTexts texts = letter_texts(c.niss);
    auto ocr = reads(c.output_reads);
    const ExportFolder folder;
    // Holds only views and a pointer, so source and ocr must outlive the call. 150 is the lowest
    // burn-in resolution, which keeps the pictures small.
    ExportSource input{.document = source, .dpi = 150, .ocr = &ocr};
    auto done = export_redacted_pdf(input, texts, medical(), folder.out());
    ASSERT_TRUE(done.has_value()) << done.error().message;
    EXPECT_EQ(done->report.findings, c.findings) << c.output_reads;
    EXPECT_EQ(done->report.passed, c.findings.empty());
    if (c.findings.empty()) {
      EXPECT_EQ(folder.listing(), std::vector<std::string>{"redacted.pdf"});
      EXPECT_EQ(done->bytes_written, folder.written().size());
      EXPECT_TRUE(folder.written().starts_with("%PDF-"));
    } else {
      EXPECT_TRUE(folder.listing().empty());  // nothing, not even a temporary file
      EXPECT_EQ(done->bytes_written, 0u);
    }
  }
}

TEST(RedactedExport, TheCleanTextRouteKeepsItsPlaceholdersButNotAMissedIdentifier) {
  struct Case {
    std::string clean;
    std::vector<std::string> details;
  };
  // The address in the second case belongs to no span, so it is no session term, and only the
  // re-detection by rules can report it.
  const std::vector<Case> cases = {
      {"Patient : [PATIENT_1]\nNISS : [NISS_1]\n", {}},
      {"Patient : [PATIENT_1]\nMail marie.dubois@example.be\n",
       {"Detected EMAIL readable on page 1"}},  // text layer and recognition: one finding
  };
  for (const Case& c : cases) {
    const SessionTexts texts = letter_texts(NissSpan::Active);
    // Recognition returns the typeset text itself, so the audit meets the same words in the text
    // layer and in the pictures.
    auto ocr = reads(c.clean);
    const ExportFolder folder;
    ExportSource input{.clean_text = c.clean, .ocr = &ocr};
    auto done = export_redacted_pdf(input, texts, medical(), folder.out());
    ASSERT_TRUE(done.has_value()) << done.error().message;
    std::vector<std::string> details;
    // Only the details are compared, which leaves open the place a finding is reported for.
    for (const LeakFinding& f : done->report.findings) details.push_back(f.detail);
    EXPECT_EQ(details, c.details) << c.clean;
    EXPECT_EQ(folder.listing().size(), c.details.empty() ? 1u : 0u);
  }
}

TEST(RedactedExport, FailuresNameTheirStageAndWriteNothing) {
  const SessionTexts texts = letter_texts(NissSpan::Active);
  auto ocr = reads("Patient : \nNISS : \n");
  const std::vector<std::uint8_t> source = letter_pdf();

  ExportSource input{.document = source, .dpi = 150, .ocr = &ocr};
  const ExportFolder folder;
  // The make and audit steps must pass for this call to reach the write, which then fails because
  // the parent folder does not exist.
  auto refused = export_redacted_pdf(input, texts, medical(), folder.out().parent_path() / "no-such-folder" / "x.pdf");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().stage, ExportError::Stage::Write);
  EXPECT_EQ(refused.error().message, "No such file or directory");

  // Four bytes that are not a readable PDF. They must not be empty, or the export would take the
  // clean-text route instead of failing in burn-in.
  const std::vector<std::uint8_t> junk = {'%', 'P', 'D', 'F'};
  input.document = junk;
  auto unreadable = export_redacted_pdf(input, texts, medical(), folder.out());
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().stage, ExportError::Stage::Make);
  ASSERT_TRUE(unreadable.error().pdf.has_value());
  EXPECT_EQ(unreadable.error().message, unreadable.error().pdf->message());

  // Recognition that fails must end in an error and not in a passed report, as the pictures were
  // then never checked.
  auto broken_ocr = pdf::testing::PictureOcr([](const image::Image&) -> std::expected<std::string, std::string> {
    return std::unexpected(std::string("down"));
  });
  input.document = source;
  input.ocr = &broken_ocr;
  auto unaudited = export_redacted_pdf(input, texts, medical(), folder.out());
  ASSERT_FALSE(unaudited.has_value());
  EXPECT_EQ(unaudited.error().stage, ExportError::Stage::Audit);
  // Checked after all three attempts, so it also shows that the failed write did not create
  // "no-such-folder".
  EXPECT_TRUE(folder.listing().empty());
}

}  // namespace
}  // namespace quorvel::share_safe
