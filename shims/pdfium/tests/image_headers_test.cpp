// The codec headers the page budget reads: the sizes found, and the data
// in which no size can be found (which the budget refuses).
#include "image_headers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::pdfbudget {
namespace {

// Builds small JPEG, JPEG 2000 and JBIG2 byte strings by hand and checks the sizes that jpeg_size,
// jpx_size and jbig2_sizes find in them. The builders share this big-endian writer, so be(640, 2)
// gives the bytes 02 80; widths over eight bytes are padded with leading zeros, since shifting a
// 64-bit value that far is undefined. Each test walks a table of named cases, where an empty
// optional means that no size may be reported.
std::string be(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(i < 8 ? static_cast<char>((value >> (8 * i)) & 0xFF) : '\0');
  return out;
}

// The span only views the string's memory, so the string must live until the parser returns; a
// temporary lasts to the end of the full expression.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string sof(std::uint8_t marker, std::uint16_t w, std::uint16_t h) {
  // The length 11 counts its own two bytes, precision, height, width, component count and one
  // three-byte component. Height is written before width, the reverse of the parameters.
  return "\xFF" + std::string(1, static_cast<char>(marker)) + be(11, 2) + "\x08" + be(h, 2) + be(w, 2) + "\x01" +
         std::string("\x01\x11\x00", 3);
}
const std::string kSoi = "\xFF\xD8";
const std::string kApp0 = "\xFF\xE0" + be(6, 2) + "JFIF";
// The explicit count keeps the zero bytes, which would otherwise end the literal at once.
const std::string kDht = "\xFF\xC4" + be(4, 2) + std::string("\x00\x00", 2);

TEST(ImageHeaders, JpegFrameSizes) {
  struct Case {
    const char* name;
    std::string data;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> size;
  };
  // The cut case keeps eight bytes: start marker, frame marker, length, precision and only the
  // first byte of the height.
  const Case cases[] = {
      {"baseline after an APP0 and a table", kSoi + kApp0 + kDht + sof(0xC0, 640, 480), {{640, 480}}},
      {"progressive", kSoi + sof(0xC2, 40000, 40000), {{40000, 40000}}},
      {"bytes before the start and fill bytes", "junk" + kSoi + "\xFF\xFF" + sof(0xC1, 7, 9), {{7, 9}}},
      {"stray bytes between segments", kSoi + kApp0 + std::string("\x00\x00", 2) + sof(0xC0, 5, 6), {{5, 6}}},
      {"scan before any frame", kSoi + "\xFF\xDA" + be(2, 2) + sof(0xC0, 5, 6), std::nullopt},
      {"cut inside the frame header", (kSoi + sof(0xC0, 5, 6)).substr(0, 8), std::nullopt},
      {"no start of image", sof(0xC0, 5, 6), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = jpeg_size(bytes(c.data));
    // Checked first and fatally, so that the expected size is not dereferenced when it is empty.
    ASSERT_EQ(got.has_value(), c.size.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(std::make_pair(got->width, got->height), *c.size) << c.name;
    }
  }
}

std::string codestream(std::uint32_t x, std::uint32_t y, std::uint32_t x0 = 0, std::uint32_t y0 = 0,
                       std::uint16_t components = 3) {
  // The length is 38 plus three bytes per component, 47 for the default three. x and y are the
  // image's far edges, not its size: 1100 with an offset of 100 means a width of 1000.
  std::string s = "\xFF\x4F\xFF\x51" + be(38 + 3u * components, 2) + be(0, 2) + be(x, 4) + be(y, 4) + be(x0, 4) +
                  be(y0, 4) + be(x, 4) + be(y, 4) + be(0, 4) + be(0, 4) + be(components, 2);
  for (int i = 0; i < components; ++i) s += "\x07\x01\x01";
  return s;
}

std::string box(const std::string& type, const std::string& content) {
  // The length counts its own four bytes and the type, so an empty box says 8.
  return be(8 + content.size(), 4) + type + content;
}

TEST(ImageHeaders, Jpeg2000CodestreamSizes) {
  const std::string signature = box("jP  ", "\x0D\x0A\x87\x0A") + box("ftyp", "jp2 " + be(0, 4) + "jp2 ");
  struct Case {
    const char* name;
    std::string data;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> size;
  };
  // In the JP2 file case the ihdr box says 10 by 10, yet the codestream's 640 by 480 is expected.
  // A box length of 0 runs to the end of the data; 1 means that an eight-byte length follows the
  // type, here 19 for 16 header bytes and three of content.
  const Case cases[] = {
      {"bare codestream", codestream(30000, 20000), {{30000, 20000}}},
      {"image area after its offset", codestream(1100, 900, 100, 100), {{1000, 800}}},
      {"offset past the image", codestream(100, 100, 200, 0), std::nullopt},
      {"JP2 file",
       signature + box("jp2h", box("ihdr", be(10, 4) + be(10, 4))) + box("jp2c", codestream(640, 480)),
       {{640, 480}}},
      {"JP2 codestream box running to the end", signature + be(0, 4) + "jp2c" + codestream(64, 48), {{64, 48}}},
      {"JP2 box with an 8-byte length",
       signature + be(1, 4) + "xml " + be(16 + 3, 8) + "<a>" + box("jp2c", codestream(9, 8)),
       {{9, 8}}},
      {"JP2 without a codestream", signature + box("jp2h", ""), std::nullopt},
      {"neither", "GIF89a", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = jpx_size(bytes(c.data));
    ASSERT_EQ(got.has_value(), c.size.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(std::make_pair(got->width, got->height), *c.size) << c.name;
    }
  }
  EXPECT_EQ(jpx_size(bytes(codestream(10, 10, 0, 0, 16)))->components, 16u);
}

// A segment with no referred-to segments, associated with page 1.
std::string segment(std::uint32_t number, std::uint8_t type, const std::string& data) {
  return be(number, 4) + be(type, 1) + be(0, 1) + be(1, 1) + be(data.size(), 4) + data;
}
// Seventeen bytes, the data length that referring_long spells out by hand.
std::string region(std::uint32_t w, std::uint32_t h) { return be(w, 4) + be(h, 4) + be(0, 4) + be(0, 4) + be(0, 1); }
std::string page_info(std::uint32_t w, std::uint32_t h, std::uint16_t striping = 0) {
  return be(w, 4) + be(h, 4) + be(0, 8) + be(0, 1) + be(striping, 2);
}

TEST(ImageHeaders, Jbig2SegmentSizes) {
  using Sizes = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  struct Case {
    const char* name;
    std::string data;
    std::optional<Sizes> sizes;
  };
  // The top three bits of 0xE0000009 select the long form and the rest gives the count, 9. Two
  // bytes of flags follow, then nine one-byte segment numbers.
  const std::string referring_long =
      be(3, 4) + be(38, 1) + be(0xE0000009, 4) + be(0, 2) + be(0, 9) + be(1, 1) + be(17, 4) + region(70000, 5);
  // The striped page takes its height from the low bits of the striping field, 256. The
  // dictionary's 99999 is its highest pattern index, so 100000 patterns, each 8 wide, make 800000.
  // In 0xA0 the top three bits read 5.
  const Case cases[] = {
      {"page and a generic region",
       segment(0, 48, page_info(2480, 3508)) + segment(1, 38, region(131000, 131000) + "xx"),
       Sizes{{2480, 3508}, {131000, 131000}}},
      {"striped page of unknown height", segment(0, 48, page_info(1000, 0xFFFFFFFF, 0x8000 | 256)), Sizes{{1000, 256}}},
      {"pattern dictionary's collective bitmap", segment(0, 16, be(0, 1) + be(8, 1) + be(8, 1) + be(99999, 4)),
       Sizes{{800000, 8}}},
      {"halftone region and its grid",
       segment(0, 22, region(100, 100) + be(0, 1) + be(50000, 4) + be(40000, 4) + be(0, 12)),
       Sizes{{100, 100}, {50000, 40000}}},
      {"nine referred-to segments in the long form", referring_long, Sizes{{70000, 5}}},
      {"end of file ends the walk", segment(0, 51, "") + "garbage", Sizes{}},
      {"no segments", "", Sizes{}},
      {"unknown data length", be(0, 4) + be(38, 1) + be(0, 1) + be(1, 1) + be(0xFFFFFFFF, 4) + region(10, 10),
       std::nullopt},
      {"five referred-to segments (no such form)", be(0, 4) + be(38, 1) + be(0xA0, 1) + be(0, 20), std::nullopt},
      {"header cut short", segment(0, 48, page_info(10, 10)) + be(1, 4), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = jbig2_sizes(bytes(c.data));
    // An empty list and no value differ: data without segments gives the former, a header that
    // cannot be read the latter.
    ASSERT_EQ(got.has_value(), c.sizes.has_value()) << c.name;
    if (!got) continue;
    Sizes sizes;
    for (const CodedSize& s : *got) sizes.emplace_back(s.width, s.height);
    EXPECT_EQ(sizes, *c.sizes) << c.name;
  }
}

}  // namespace
}  // namespace quorvel::pdfbudget
