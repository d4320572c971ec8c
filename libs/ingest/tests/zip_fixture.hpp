// ZIP archives made at test time: DOCX-shaped fixtures, including broken and
// hostile ones, and a reader for the archives the writer produces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvel::ingest::testing {

struct FixtureEntry {
  std::string name;
  std::string content;
  bool stored = false;     // no compression
  bool encrypted = false;  // AES-256 with a password
};

std::string make_zip(const std::vector<FixtureEntry>& entries);

// A DOCX with the given body XML inside <w:document><w:body>...</w:body></w:document>.
std::string make_docx_with_body(const std::string& body_xml);
std::string wrap_document(const std::string& body_xml);

struct ArchiveEntry {
  std::string name;
  std::string content;
  std::uint16_t method = 0;
  std::uint64_t compressed_size = 0;
  std::uint32_t external_attributes = 0;
  std::uint8_t opsys = 0;
  // From the raw headers:
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint16_t flags = 0;
  std::size_t central_extra_bytes = 0;
  std::size_t local_extra_bytes = 0;
};
std::vector<ArchiveEntry> read_zip(std::span<const std::uint8_t> bytes);

inline std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace quorvel::ingest::testing
