#include "image_headers.hpp"

#include <algorithm>

namespace quorvel::pdfbudget {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  [[nodiscard]] bool has(std::uint64_t pos, std::uint64_t n) const {
    return pos <= data_.size() && n <= data_.size() - pos;
  }
  [[nodiscard]] std::uint64_t be(std::uint64_t pos, int n) const {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | data_[pos + static_cast<std::uint64_t>(i)];
    return v;
  }
  [[nodiscard]] std::uint8_t at(std::uint64_t pos) const { return data_[pos]; }
  [[nodiscard]] std::uint64_t size() const { return data_.size(); }

 private:
  std::span<const std::uint8_t> data_;
};

bool is_frame_marker(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// SIZ starts right after SOC: FF4F FF51 Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz
// YTsiz XTOsiz YTOsiz Csiz.
std::optional<CodedSize> codestream_size(const Reader& r, std::uint64_t pos) {
  if (!r.has(pos, 4 + 2 + 2 + 4 * 8 + 2)) return std::nullopt;
  if (r.be(pos, 2) != 0xFF4F || r.be(pos + 2, 2) != 0xFF51) return std::nullopt;
  const std::uint64_t siz = pos + 4;
  const std::uint64_t x = r.be(siz + 4, 4), y = r.be(siz + 8, 4);
  const std::uint64_t x0 = r.be(siz + 12, 4), y0 = r.be(siz + 16, 4);
  if (x0 > x || y0 > y) return std::nullopt;
  return CodedSize{x - x0, y - y0, r.be(siz + 36, 2)};
}

// Bitmap sizes a segment's data asks for.
void segment_sizes(const Reader& r, unsigned type, std::uint64_t d, std::uint64_t available,
                   std::vector<CodedSize>& out) {
  auto fits = [&](std::uint64_t n) { return n <= available; };
  switch (type) {
    case 48:  // page information: width, height, resolutions, flags, striping
      if (fits(19)) {
        std::uint64_t height = r.be(d + 4, 4);
        if (height == 0xFFFFFFFF) height = r.be(d + 17, 2) & 0x7FFF;  // striped: one stripe at a time
        out.push_back({r.be(d, 4), height, 1});
      }
      break;
    case 16:  // pattern dictionary: flags, pattern width and height, largest grey value
      if (fits(7)) out.push_back({(r.be(d + 3, 4) + 1) * r.at(d + 1), r.at(d + 2), 1});
      break;
    case 4:
    case 6:
    case 7:  // text regions
    case 20:
    case 22:
    case 23:  // halftone regions
    case 36:
    case 38:
    case 39:  // generic regions
    case 40:
    case 42:
    case 43:  // refinement regions
      if (fits(8)) out.push_back({r.be(d, 4), r.be(d + 4, 4), 1});
      if ((type == 20 || type == 22 || type == 23) && fits(17 + 1 + 8)) {
        out.push_back({r.be(d + 18, 4), r.be(d + 22, 4), 1});  // the grid of grey values
      }
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<CodedSize> jpeg_size(std::span<const std::uint8_t> data) {
  const Reader r(data);
  // As the decoders read it: bytes before the start of image, and bytes
  // between segments, are skipped.
  std::uint64_t pos = 0;
  while (r.has(pos, 2) && r.be(pos, 2) != 0xFFD8) ++pos;
  if (!r.has(pos, 2)) return std::nullopt;
  pos += 2;
  while (r.has(pos, 2)) {
    if (r.at(pos) != 0xFF) {
      ++pos;
      continue;
    }
    const std::uint8_t marker = r.at(pos + 1);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x00) {  // not a marker: skipped like any stray byte
      pos += 2;
      continue;
    }
    pos += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;           // image data before any frame
    if (!r.has(pos, 2)) return std::nullopt;
    const std::uint64_t length = r.be(pos, 2);
    if (length < 2) return std::nullopt;
    if (is_frame_marker(marker)) {
      if (!r.has(pos, 8)) return std::nullopt;
      return CodedSize{r.be(pos + 5, 2), r.be(pos + 3, 2), r.at(pos + 7)};
    }
    pos += length;
  }
  return std::nullopt;
}

std::optional<CodedSize> jpx_size(std::span<const std::uint8_t> data) {
  const Reader r(data);
  if (auto bare = codestream_size(r, 0)) return bare;
  // JP2: boxes of LBox (4), TBox (4) and, when LBox is 1, an 8-byte length.
  std::uint64_t pos = 0;
  while (r.has(pos, 8)) {
    std::uint64_t length = r.be(pos, 4);
    const std::uint64_t type = r.be(pos + 4, 4);
    std::uint64_t header = 8;
    if (length == 1) {
      if (!r.has(pos, 16)) return std::nullopt;
      length = r.be(pos + 8, 8);
      header = 16;
    } else if (length == 0) {
      length = r.size() - pos;  // the last box
    }
    if (length < header) return std::nullopt;
    if (type == 0x6A703263) return codestream_size(r, pos + header);  // "jp2c"
    if (!r.has(pos, length)) return std::nullopt;
    pos += length;
  }
  return std::nullopt;
}

std::optional<std::vector<CodedSize>> jbig2_sizes(std::span<const std::uint8_t> data) {
  const Reader r(data);
  std::vector<CodedSize> out;
  std::uint64_t pos = 0;
  while (pos < r.size()) {
    if (!r.has(pos, 6)) return std::nullopt;
    const std::uint64_t number = r.be(pos, 4);
    const std::uint8_t flags = r.at(pos + 4);
    const unsigned type = flags & 0x3F;
    pos += 5;
    // Referred-to segments: a count in the top three bits, or 7 and a long form.
    std::uint64_t referred = r.at(pos) >> 5;
    if (referred <= 4) {
      pos += 1;
    } else if (referred == 7) {
      if (!r.has(pos, 4)) return std::nullopt;
      referred = r.be(pos, 4) & 0x1FFFFFFF;
      pos += 4 + (referred + 1 + 7) / 8;
    } else {
      return std::nullopt;
    }
    const std::uint64_t number_size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    pos += referred * number_size;
    pos += (flags & 0x40) ? 4 : 1;  // page association
    if (!r.has(pos, 4)) return std::nullopt;
    const std::uint64_t length = r.be(pos, 4);
    pos += 4;
    // An unknown length is only found by decoding the region: what follows it
    // cannot be seen from here.
    if (length == 0xFFFFFFFF) return std::nullopt;
    const std::uint64_t available = pos <= r.size() ? std::min(length, r.size() - pos) : 0;
    segment_sizes(r, type, pos, available, out);
    if (type == 51) break;          // end of file
    if (available < length) break;  // truncated: the decoder stops here too
    pos += length;
  }
  return out;
}

}  // namespace quorvel::pdfbudget
