/*
 * Builds ZIP archives in memory with libzip and reads them back for tests. The DOCX helper wraps
 * body XML in a document part and hands two entries to the archive builder, which returns the
 * finished bytes as a string. The reader makes two passes over the same bytes: libzip supplies
 * names, sizes and unpacked contents, then a walk over the raw central directory adds header
 * fields to those entries, so both passes must meet the entries in one order.
 */
#include "zip_fixture.hpp"

#include <zip.h>

#include <stdexcept>

namespace quorvel::ingest::testing {

std::string make_zip(const std::vector<FixtureEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip fixture: open failed");
  // zip_close drops the archive's reference to the sink. This extra reference keeps the sink alive
  // so the finished bytes can be read from it, and zip_source_free below gives it up.
  zip_source_keep(sink);
  for (const FixtureEntry& e : entries) {
    // The final 0 leaves ownership with the caller: libzip reads the content only at zip_close, so
    // entries must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
    zip_int64_t i = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (i < 0) throw std::runtime_error("zip fixture: add failed");
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(i), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (e.encrypted && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(i), ZIP_EM_AES_256, "secret") != 0)
      throw std::runtime_error("zip fixture: encryption not supported");
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip fixture: close failed");
  zip_stat_t st;
  zip_source_stat(sink, &st);
  std::string out(st.size, '\0');
  zip_source_open(sink);
  zip_source_read(sink, out.data(), out.size());
  zip_source_close(sink);
  zip_source_free(sink);
  return out;
}

std::string wrap_document(const std::string& body_xml) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body_xml + "</w:body></w:document>";
}

std::string make_docx_with_body(const std::string& body_xml) {
  return make_zip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", wrap_document(body_xml)}});
}

std::vector<ArchiveEntry> read_zip(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) throw std::runtime_error(std::string("zip read: ") + zip_error_strerror(&error));
  std::vector<ArchiveEntry> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_index(archive, index, 0, &st);
    ArchiveEntry e;
    e.name = st.name;
    e.method = st.comp_method;
    e.compressed_size = st.comp_size;
    zip_file_get_external_attributes(archive, index, 0, &e.opsys, &e.external_attributes);
    zip_file_t* f = zip_fopen_index(archive, index, 0);
    e.content.resize(st.size);
    zip_fread(f, e.content.data(), st.size);
    zip_fclose(f);
    out.push_back(std::move(e));
  }
  zip_discard(archive);

  // ZIP numbers are little-endian: the bytes 50 4b 05 06 read as 0x06054b50.
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
  std::size_t eocd = bytes.size() - 22;  // no archive comment
  if (u32(eocd) != 0x06054b50) throw std::runtime_error("zip read: no end of central directory");
  // The end record holds the central directory's offset at byte 16.
  std::size_t at = u32(eocd + 16);
  for (ArchiveEntry& e : out) {
    if (u32(at) != 0x02014b50) throw std::runtime_error("zip read: bad central header");
    e.flags = u16(at + 8);
    e.dos_time = u16(at + 12);
    e.dos_date = u16(at + 14);
    std::size_t name_len = u16(at + 28);
    e.central_extra_bytes = u16(at + 30);
    std::size_t comment_len = u16(at + 32);
    std::size_t local = u32(at + 42);
    e.local_extra_bytes = u16(local + 28);
    // A central header is 46 fixed bytes plus three variable parts. With the name
    // word/document.xml and no extra or comment, the next one starts 46 + 17 = 63 bytes on.
    at += 46 + name_len + e.central_extra_bytes + comment_len;
  }
  return out;
}

}  // namespace quorvel::ingest::testing
