// A read-only ZIP archive over bytes in memory (libzip), with RAII handles.
#pragma once

#include "quorvel/base/wiped_buffer.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

struct zip;

namespace quorvel::ingest {

class ZipReader {
 public:
  // The bytes are not copied and must outlive the reader.
  static std::expected<ZipReader, std::string> open(std::span<const std::uint8_t> bytes);

  [[nodiscard]] std::size_t entry_count() const;
  // Opens the entry (which fails for an encrypted entry or an unsupported
  // compression method) and returns its name.
  [[nodiscard]] std::expected<std::string, std::string> open_entry_name(std::size_t index) const;
  // The whole inflated content of the first entry with this name; fails once
  // more than `max_bytes` come out, whatever the directory claims.
  [[nodiscard]] std::expected<WipedBuffer, std::string> read_entry(const std::string& name,
                                                                    std::size_t max_bytes) const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  explicit ZipReader(zip* archive) : archive_(archive) {}
  std::unique_ptr<zip, Closer> archive_;
};

}  // namespace quorvel::ingest
