/*
 * Tests ingest from a path on disk to the finished document. The fixture writes each input into a
 * temporary folder, and FakeOcr answers image calls with a result set beforehand, so no
 * recognition runs. The tests cover text files, refused inputs, images of one or more frames and a
 * DOCX made by the project's own export. The last one checks that wiping a document leaves nothing
 * in it.
 */
#include "quorvel/ingest/ingest.hpp"

#include "quorvel/ingest/docx.hpp"
#include "zip_fixture.hpp"

#include <quorvel/testsupport/files.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace quorvel::ingest {
namespace {

namespace fs = std::filesystem;

// Gives the same preset result for each image call and keeps the image bytes of the latest one, so
// a test can check both what went in and what came out.
class FakeOcr final : public ocr::OcrProvider {
 public:
  explicit FakeOcr(std::expected<ocr::OcrDocument, ocr::OcrError> result) : result_(std::move(result)) {}
  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_pdf_bytes(std::span<const std::uint8_t>, bool) const override {
    return std::unexpected(ocr::OcrError::execution("not used"));
  }
  std::expected<ocr::OcrDocument, ocr::OcrError> ocr_image_bytes(std::span<const std::uint8_t> image) const override {
    // The span only views the caller's memory, so the bytes are copied to be compared after the
    // call.
    seen_ = std::string(reinterpret_cast<const char*>(image.data()), image.size());
    return result_;
  }
  std::expected<std::vector<ocr::OcrLanguageStatus>, ocr::OcrError> list_available_ocr_languages() const override {
    return std::vector<ocr::OcrLanguageStatus>{};
  }
  mutable std::string seen_;

 private:
  std::expected<ocr::OcrDocument, ocr::OcrError> result_;
};

// Fails each image call, so a text or DOCX test that passes with it got its text without
// recognition.
const FakeOcr& no_ocr() {
  static const FakeOcr provider(std::unexpected(ocr::OcrError::unavailable("no sidecar in this test")));
  return provider;
}

class IngestFiles : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    testsupport::write_file(p, bytes);
    return p;
  }
  testsupport::TempDir folder_{"quorvel-ingest"};
  // Initialised from folder_, so it must stay declared after it.
  const fs::path dir_ = folder_.path();
};

TEST_F(IngestFiles, PlainTextKeepsBytesExactly) {
  // The byte order mark and the CRLF line ends must come through as they are; nothing is
  // normalised.
  const std::string text = "\xEF\xBB\xBFLine one\r\nLine two\r\n";
  for (const char* name : {"a.txt", "b.md", "c.CSV", "d.log"}) {
    auto doc = ingest_file(write(name, text), no_ocr());
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->text.view(), text);
    EXPECT_FALSE(doc->page_count);
    EXPECT_TRUE(doc->pages.empty());
    EXPECT_FALSE(doc->original_bytes);
    EXPECT_FALSE(doc->ocr_used);
  }
  EXPECT_EQ(ingest_file(write("n.md", "# x"), no_ocr())->source_kind, SourceKind::Markdown);
}

TEST_F(IngestFiles, Failures) {
  // Its name passes the extension check, so the refusal has to come from the file's type.
  fs::create_directories(dir_ / "folder.txt");
  // Inputs that are not ordinary files fail at once: a FIFO without a writer
  // would block the read, a device would never end, a sparse file claims
  // gigabytes it does not hold.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.txt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "zero.txt");
  std::ofstream(dir_ / "huge.log").close();
  // 3 GiB, above the limit of 256 MiB. The 64-bit type is needed because 3 << 30 overflows an int.
  fs::resize_file(dir_ / "huge.log", std::uint64_t{3} << 30);
  // The UTF-8 cases differ in how the sequence breaks. After "ok", C3 needs a continuation byte
  // but gets "(", so one byte is invalid at index 2. E2 82 is a good start of three bytes that the
  // input cuts short, hence "incomplete". ED A0 80 would encode a surrogate; A0 may not follow ED,
  // so the error already counts one byte at index 0.
  struct Case {
    fs::path path;
    std::string expected;
  } cases[] = {
      {write("bad.txt", "ok\xC3("), "invalid UTF-8 text: invalid utf-8 sequence of 1 bytes from index 2"},
      {write("cut.md", "ok\xE2\x82"), "invalid UTF-8 text: incomplete utf-8 byte sequence from index 2"},
      {write("surrogate.txt", "\xED\xA0\x80"), "invalid UTF-8 text: invalid utf-8 sequence of 1 bytes from index 0"},
      {dir_ / "missing.txt", "I/O error: No such file or directory"},
      {dir_ / "folder.txt", "I/O error: Is a directory"},
      {dir_ / "pipe.txt", "I/O error: not a regular file"},
      {dir_ / "zero.txt", "I/O error: not a regular file"},
      {dir_ / "huge.log", "file too large (more than 256 MiB)"},
      {dir_ / "missing.exe", "unsupported file format: exe"},  // decided before reading
      {write("fake.docx", "not a zip"), "DOCX archive error: Not a zip archive"},
      {write("scan.png", "\x89PNG"), "OCR error: OCR provider unavailable: no sidecar in this test"},
  };
  for (const auto& c : cases) {
    auto doc = ingest_file(c.path, no_ocr());
    ASSERT_FALSE(doc) << c.path;
    EXPECT_EQ(doc.error().message(), c.expected) << c.path;
  }
}

TEST_F(IngestFiles, ImageGoesToTheProvider) {
  ocr::OcrDocument result;
  result.pages.push_back({1, "Hello", 100, 50, {{"Hello", 0.9f, {0.1f, 0.1f, 0.5f, 0.2f}}}, "vision-ocr"});
  result.combined_text = "Hello";
  result.page_count = 1;
  result.ocr_used = true;
  FakeOcr provider(result);
  auto doc = ingest_file(write("scan.JPG", "jpeg bytes"), provider);
  ASSERT_TRUE(doc) << doc.error().message();
  // The content is not a real JPEG. Ingest goes by the extension and hands the bytes on unchanged.
  EXPECT_EQ(provider.seen_, "jpeg bytes");
  EXPECT_EQ(doc->text.view(), "Hello");
  EXPECT_EQ(doc->page_count, 1u);
  EXPECT_TRUE(doc->ocr_used);
  ASSERT_EQ(doc->pages.size(), 1u);
  EXPECT_EQ(doc->pages[0].words[0].text, "Hello");
  // Unlike a PDF, an image does not keep its original bytes in the document.
  EXPECT_FALSE(doc->original_bytes);
  EXPECT_EQ(doc->source_kind, SourceKind::Image);
}

TEST_F(IngestFiles, EveryFrameOfAnImageIsAPage) {
  ocr::OcrDocument result;
  result.pages.push_back({1, "First", 100, 50, {}, "vision-ocr"});
  result.pages.push_back({2, "Second", 100, 50, {}, "vision-ocr"});
  // The form feed between the frames comes from the provider's text, and ingest must pass it on
  // unchanged.
  result.combined_text = "First\fSecond";
  result.page_count = 2;
  result.ocr_used = true;
  FakeOcr provider(result);
  auto doc = ingest_file(write("scan.tiff", "tiff bytes"), provider);
  ASSERT_TRUE(doc) << doc.error().message();
  EXPECT_EQ(doc->page_count, 2u);
  EXPECT_EQ(doc->pages.size(), 2u);
  EXPECT_EQ(doc->text.view(), "First\fSecond");
}

TEST_F(IngestFiles, OwnDocxReadsBack) {
  // The tab, the "&" and the accented letter each have to survive both the export and the
  // extraction.
  const std::string text = "Patient [PERSON_1]\n\tSuivi & contrôle";
  auto docx = export_clean_docx(text);
  ASSERT_TRUE(docx);
  auto doc = ingest_file(write("clean.docx", std::string(docx->view())), no_ocr());
  ASSERT_TRUE(doc) << doc.error().message();
  EXPECT_EQ(doc->text.view(), text);
  EXPECT_EQ(doc->source_kind, SourceKind::Docx);
  EXPECT_FALSE(doc->page_count);
}

TEST(IngestedDocument, WipeEmptiesEverything) {
  IngestedDocument doc;
  doc.text = WipedBuffer::from(std::string_view("secret text"));
  doc.original_bytes = WipedBuffer::from(std::string_view("%PDF-1.7 secret"));
  doc.pages.push_back({});
  doc.wipe();
  EXPECT_TRUE(doc.text.empty());
  // An emptied buffer could still hold its memory; a capacity of 0 shows that the allocation is
  // gone too.
  EXPECT_EQ(doc.text.capacity(), 0u);
  // The optional itself is reset, so a wiped document looks like one that had no original bytes.
  EXPECT_FALSE(doc.original_bytes);
  EXPECT_TRUE(doc.pages.empty());
}

}  // namespace
}  // namespace quorvel::ingest
