/*
 * Turns plain text into a DOCX archive built wholly in memory with libzip. document_xml splits the
 * text at line feeds and escapes each line into its own paragraph; export_clean_docx packs that
 * with two constant parts into a growing buffer source, closes the archive, and reads the finished
 * bytes back from the same source. The entry data is borrowed until the close, and the source must
 * outlive the archive for the read.
 */
#include "quorvel/ingest/docx.hpp"

#include "quorvel/text/utf8.hpp"

#include <zip.h>

#include <memory>
#include <string>

namespace quorvel::ingest {
namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

constexpr std::string_view kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
    "  <Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
    "</Types>";

constexpr std::string_view kRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "  <Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>\n"
    "</Relationships>";

constexpr std::string_view kDocumentHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
    "  <w:body>\n";
constexpr std::string_view kDocumentTail = "  </w:body>\n</w:document>\n";
// Without xml:space="preserve" a word processor may drop the spaces at either end of a line.
constexpr std::string_view kParagraphOpen = "    <w:p><w:r><w:t xml:space=\"preserve\">";
constexpr std::string_view kParagraphClose = "</w:t></w:r></w:p>\n";

static_assert(kDeclaration.size() == 55);
static_assert(kContentTypes.size() == 440);
static_assert(kRelationships.size() == 302);
static_assert(kDocumentHead.size() == 151);
static_assert(kDocumentTail.size() == 26);

void append_escaped_line(WipedBuffer& out, std::string_view line) {
  std::string utf8;
  for (std::size_t i = 0; i < line.size();) {
    auto d = text::decode_utf8(line, i);
    char32_t c = d.cp;
    std::string_view bytes = line.substr(i, d.size);
    i += d.size;
    // Drops the control characters other than tab (0x09), 0x7F to 0x9F included; XML 1.0 does not
    // allow those below 0x20, apart from tab, LF and CR, even as references.
    if ((c <= 0x08) || (c >= 0x0A && c <= 0x1F) || (c >= 0x7F && c <= 0x9F)) continue;
    switch (c) {
      case U'"': out.append("&quot;"); break;
      case U'&': out.append("&amp;"); break;
      case U'\'': out.append("&apos;"); break;
      case U'<': out.append("&lt;"); break;
      case U'>': out.append("&gt;"); break;
      default:
        if (c == U'\uFFFD' && bytes != "\xEF\xBF\xBD") {
          // An invalid byte would make the part unreadable: write U+FFFD.
          utf8.clear();
          text::append_utf8(utf8, c);
          out.append(utf8);
        } else {
          out.append(bytes);
        }
    }
  }
}

WipedBuffer document_xml(std::string_view text) {
  WipedBuffer out;
  // A first guess only: a quote grows from one byte to six, and each line adds its paragraph tags.
  out.reserve(kDocumentHead.size() + kDocumentTail.size() + text.size() * 2 + 64);
  out.append(kDocumentHead);
  // CR LF pairs become one line feed; a lone CR is dropped by the escaping.
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    out.append(kParagraphOpen);
    append_escaped_line(out, line);
    out.append(kParagraphClose);
    // Tested after the paragraph is written, so an empty text gives one empty paragraph and "a"
    // with a line feed gives two.
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  out.append(kDocumentTail);
  return out;
}

struct ArchiveDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct SourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// Copies the message before zip_error_fini, which may free the string it points to. The error must
// not be used again without a new init.
std::string zip_message(zip_error_t* error) {
  std::string message = zip_error_strerror(error);
  zip_error_fini(error);
  return message;
}

}  // namespace

std::expected<WipedBuffer, IngestError> export_clean_docx(std::string_view text) {
  // Declared ahead of the archive: the entry source only points at this buffer, and libzip reads
  // it at zip_close.
  WipedBuffer document = document_xml(text);

  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceFree> sink(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!sink) return std::unexpected(IngestError::docx(zip_message(&error)));
  // On success the archive owns the source's reference, which is why zip_source_keep must follow
  // before any return; on failure it stays with `sink`.
  std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open_from_source(sink.get(), ZIP_TRUNCATE, &error));
  if (!archive) return std::unexpected(IngestError::docx(zip_message(&error)));
  zip_error_fini(&error);
  zip_source_keep(sink.get());  // the archive takes one reference; we keep ours to read the result

  struct Entry {
    const char* name;
    std::string_view content;
  };
  // The body's name must match the Target in kRelationships and the PartName in kContentTypes;
  // rename one and all three change.
  const Entry entries[] = {{"[Content_Types].xml", kContentTypes},
                           {"_rels/.rels", kRelationships},
                           {"word/document.xml", document.view()}};
  for (const Entry& entry : entries) {
    zip_source_t* data = zip_source_buffer(archive.get(), entry.content.data(), entry.content.size(), 0);
    if (data == nullptr) return std::unexpected(IngestError::io(zip_strerror(archive.get())));
    zip_int64_t index = zip_file_add(archive.get(), entry.name, data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add takes over the source only when it succeeds, so a failed add has to free it
      // here.
      zip_source_free(data);
      return std::unexpected(IngestError::docx(zip_strerror(archive.get())));
    }
    // In the DOS date 0x0021 the low five bits are day 1, the next four are month 1, and year bits
    // of 0 mean 1980.
    auto i = static_cast<zip_uint64_t>(index);
    // Fixed 1980-01-01 00:00:00, deflate at the default level, no
    // permissions and no extra fields: nothing of the moment is stored.
    if (zip_set_file_compression(archive.get(), i, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_dostime(archive.get(), i, 0x0000, 0x0021, 0) != 0 ||
        zip_file_set_external_attributes(archive.get(), i, 0, ZIP_OPSYS_DOS, 0) != 0)
      return std::unexpected(IngestError::docx(zip_strerror(archive.get())));
  }
  // Compression and writing happen here. On failure the archive is still ours, so its message is
  // read before ArchiveDiscard frees it.
  if (zip_close(archive.get()) != 0) return std::unexpected(IngestError::docx(zip_strerror(archive.get())));
  (void)archive.release();  // zip_close freed it

  zip_stat_t st;
  if (zip_source_stat(sink.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
    return std::unexpected(IngestError::io(zip_error_strerror(zip_source_error(sink.get()))));
  WipedBuffer bytes(static_cast<std::size_t>(st.size));
  if (zip_source_open(sink.get()) != 0)
    return std::unexpected(IngestError::io(zip_error_strerror(zip_source_error(sink.get()))));
  zip_int64_t n = zip_source_read(sink.get(), bytes.data(), bytes.size());
  zip_source_close(sink.get());
  // A short read is a failure too: the buffer was sized from the stat, and its tail would hold
  // bytes that were never read.
  if (n < 0 || static_cast<std::size_t>(n) != bytes.size())
    return std::unexpected(IngestError::io(zip_error_strerror(zip_source_error(sink.get()))));
  return bytes;
}

}  // namespace quorvel::ingest
