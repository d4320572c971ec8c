/*
 * Reads the entries of a ZIP archive through libzip. open() wraps the caller's bytes in a source
 * and opens an archive on it, which the reader then owns; the entry methods work on that handle.
 * Most failures come back as libzip's own message.
 */
#include "zip_reader.hpp"

#include <zip.h>

namespace quorvel::ingest {
namespace {

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFile = std::unique_ptr<zip_file_t, FileCloser>;

std::string archive_error(zip_t* archive) { return zip_strerror(archive); }

}  // namespace

// zip_discard drops the handle without writing anything back, and frees the source with it.
void ZipReader::Closer::operator()(zip* archive) const { zip_discard(archive); }

std::expected<ZipReader, std::string> ZipReader::open(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 means that libzip does not free the bytes; they stay the caller's.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    // The text belongs to the error object, so it is copied before zip_error_fini.
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(message);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    // A failed open leaves the source with the caller. After a successful one the archive owns it,
    // and freeing it here would be a double free.
    zip_source_free(source);
    return std::unexpected(message);
  }
  zip_error_fini(&error);
  return ZipReader(archive);
}

std::size_t ZipReader::entry_count() const {
  zip_int64_t n = zip_get_num_entries(archive_.get(), 0);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::expected<std::string, std::string> ZipReader::open_entry_name(std::size_t index) const {
  ZipFile file(zip_fopen_index(archive_.get(), index, 0));
  if (!file) return std::unexpected(archive_error(archive_.get()));
  const char* name = zip_get_name(archive_.get(), index, 0);
  if (name == nullptr) return std::unexpected(archive_error(archive_.get()));
  return std::string(name);
}

std::expected<WipedBuffer, std::string> ZipReader::read_entry(const std::string& name, std::size_t max_bytes) const {
  zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), 0);
  if (index < 0) return std::unexpected(archive_error(archive_.get()));
  ZipFile file(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) return std::unexpected(archive_error(archive_.get()));
  WipedBuffer content;
  zip_stat_t st;
  // The declared size only serves to reserve memory, and max_bytes caps it. The loop below counts
  // the bytes that really come out.
  if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
    content.reserve(std::min<std::size_t>(st.size, max_bytes) + 1);
  char chunk[64 * 1024];
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      secure_zero(chunk, sizeof chunk);
      return std::unexpected(std::string(zip_file_strerror(file.get())));
    }
    if (n == 0) break;
    // Tested before the append, so content does not grow past max_bytes; exactly max_bytes is
    // still accepted.
    if (content.size() + static_cast<std::size_t>(n) > max_bytes) {
      secure_zero(chunk, sizeof chunk);
      return std::unexpected("a text part inflates past the limit of " + std::to_string(max_bytes >> 20) + " MiB");
    }
    content.append(std::string_view(chunk, static_cast<std::size_t>(n)));
  }
  secure_zero(chunk, sizeof chunk);
  return content;
}

}  // namespace quorvel::ingest
