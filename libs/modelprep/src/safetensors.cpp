/*
 * Reads the header of a safetensors file and works out where each tensor's bytes lie, without
 * loading the data. The file starts with an eight-byte header length, then JSON, then the data.
 * Each tensor entry is checked against its shape, its dtype and the file size before it joins the
 * index, and a single bad entry fails the whole read.
 */
#include <quorvel/modelprep/modelprep.hpp>

#include <quorvel/base/json.hpp>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace quorvel::modelprep {
namespace {

constexpr std::uint64_t kMaxHeader = 100'000'000;

std::uint64_t dtype_size(std::string_view dtype) {
  if (dtype == "F64" || dtype == "I64" || dtype == "U64") return 8;
  if (dtype == "F32" || dtype == "I32" || dtype == "U32") return 4;
  if (dtype == "F16" || dtype == "BF16" || dtype == "I16" || dtype == "U16") return 2;
  if (dtype == "I8" || dtype == "U8" || dtype == "BOOL") return 1;
  // Zero marks an unknown dtype; the caller must test for it.
  return 0;
}

}  // namespace

// Linear search; the pointer leads into tensors and is good only while that vector is unchanged.
const TensorEntry* SafetensorsIndex::find(std::string_view name) const noexcept {
  for (const TensorEntry& t : tensors) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

std::expected<SafetensorsIndex, std::string> read_safetensors_index(const std::filesystem::path& file) {
  const std::string where = file.filename().string();
  auto fail = [&](const std::string& what) -> std::expected<SafetensorsIndex, std::string> {
    return std::unexpected(where + ": " + what);
  };
  struct Closer {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
  };
  errno = 0;
  std::unique_ptr<std::FILE, Closer> in(std::fopen(file.c_str(), "rb"));
  if (!in) return fail(std::generic_category().message(errno));
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(file, ec);
  if (ec) return fail(ec.message());

  unsigned char length_bytes[8];
  if (std::fread(length_bytes, 1, 8, in.get()) != 8) return fail("shorter than its header length");
  std::uint64_t header_length = 0;
  // Little-endian, put together from the last byte down, whatever the host: hex bytes 10 01 and
  // six zeros give 272.
  for (int i = 7; i >= 0; --i) header_length = (header_length << 8) | length_bytes[i];
  if (header_length > kMaxHeader || header_length > size - 8) return fail("header length out of range");
  std::string header(header_length, '\0');
  if (std::fread(header.data(), 1, header_length, in.get()) != header_length) return fail("header cut short");

  auto doc = parse_json_strict(header);
  if (!doc) return fail("header is not valid JSON (" + doc.error() + ")");
  if (!doc->is_object()) return fail("header is not a JSON object");

  SafetensorsIndex index;
  index.file_size = size;
  // data_offsets count from the end of the header: with a header of 272 bytes, begin 0 is file
  // offset 280.
  const std::uint64_t data_start = 8 + header_length;
  for (const auto& [name, entry] : doc->items()) {
    if (name == "__metadata__") continue;
    if (!entry.is_object()) return fail("entry " + name + " is not an object");
    auto dtype = entry.find("dtype");
    auto shape = entry.find("shape");
    auto offsets = entry.find("data_offsets");
    if (dtype == entry.end() || !dtype->is_string() || shape == entry.end() || !shape->is_array() ||
        offsets == entry.end() || !offsets->is_array() || offsets->size() != 2 ||
        !(*offsets)[0].is_number_unsigned() || !(*offsets)[1].is_number_unsigned()) {
      return fail("entry " + name + " lacks dtype, shape or data_offsets");
    }
    TensorEntry t;
    t.name = name;
    t.dtype = dtype->get<std::string>();
    // Starts at 1 because an empty shape is a scalar with one element.
    std::uint64_t count = 1;
    for (const Json& d : *shape) {
      if (!d.is_number_unsigned()) return fail("entry " + name + " has a bad shape");
      const auto v = d.get<std::uint64_t>();
      // Dividing instead of multiplying keeps the test itself from overflowing: with count at 2^20
      // and v at 2^21 the quotient is 2^19 and the entry is refused. A zero dimension skips the
      // division.
      if (v != 0 && count > (std::uint64_t{1} << 40) / v) return fail("entry " + name + " is too large");
      count *= v;
      t.shape.push_back(static_cast<std::int64_t>(v));
    }
    const auto begin = (*offsets)[0].get<std::uint64_t>();
    const auto end = (*offsets)[1].get<std::uint64_t>();
    // The first test keeps end - begin from wrapping below.
    if (end < begin || end > size - data_start) return fail("entry " + name + " lies outside the file");
    const std::uint64_t element = dtype_size(t.dtype);
    // Must precede the length test, which an unknown dtype with no bytes would pass as 0 == 0.
    if (element == 0) return fail("entry " + name + " has an unknown dtype " + t.dtype);
    if (end - begin != count * element) return fail("entry " + name + " has a byte length unlike its shape");
    t.file_offset = data_start + begin;
    t.byte_length = end - begin;
    index.tensors.push_back(std::move(t));
  }
  return index;
}

}  // namespace quorvel::modelprep
