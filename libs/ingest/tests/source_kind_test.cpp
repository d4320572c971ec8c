/*
 * Runs a table of paths through the extension lookup. The paths need not exist, because only the
 * name is looked at. Each row holds either the kind or the full error message.
 */
#include "quorvel/ingest/source_kind.hpp"

#include <gtest/gtest.h>

namespace quorvel::ingest {
namespace {

TEST(SourceKind, ByExtension) {
  // In "..md" the last dot has another dot before it, so the name counts as Markdown, while ".md"
  // has nothing before its dot. The last row shows that lower-casing is ASCII only: the X changes
  // and the accented capital stays.
  struct Case {
    const char* path;
    std::expected<SourceKind, std::string> expected;
  } cases[] = {
      {"REPORT.PDF", SourceKind::Pdf},
      {"scan.JPEG", SourceKind::Image},
      {"a.jpg", SourceKind::Image},
      {"a.png", SourceKind::Image},
      {"scan.Tif", SourceKind::Image},
      {"scan.tiff", SourceKind::Image},
      {"letter.docx", SourceKind::Docx},
      {"Notes.Md", SourceKind::Markdown},
      {"notes.markdown", SourceKind::Markdown},
      {"data.CSV", SourceKind::PlainText},
      {"a.txt", SourceKind::PlainText},
      {"a.text", SourceKind::PlainText},
      {"/var/log/app.log", SourceKind::PlainText},
      {"..md", SourceKind::Markdown},
      {"archive.tar.gz", std::unexpected("unsupported file format: gz")},
      {"README", std::unexpected("unsupported file format: ")},
      {".md", std::unexpected("unsupported file format: ")},
      {"name.", std::unexpected("unsupported file format: ")},
      {"photo.HEIC", std::unexpected("unsupported file format: heic")},
      {"odd.\xFF", std::unexpected("unsupported file format: ")},
      {"\xC3\x89t\xC3\xA9.\xC3\x89X", std::unexpected("unsupported file format: \xC3\x89x")},
  };
  for (const auto& c : cases) {
    auto got = detect_source_kind(c.path);
    // The row decides which side is checked, and the ASSERT in each branch guards the access that
    // follows it.
    if (c.expected) {
      ASSERT_TRUE(got) << c.path << ": " << got.error().message();
      EXPECT_EQ(*got, *c.expected) << c.path;
    } else {
      ASSERT_FALSE(got) << c.path;
      EXPECT_EQ(got.error().message(), c.expected.error()) << c.path;
    }
  }
}

}  // namespace
}  // namespace quorvel::ingest
