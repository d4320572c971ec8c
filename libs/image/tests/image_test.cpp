/*
 * Tests PNG round trips, alpha composing, quarter turns, buffer wrapping, size refusal and paging
 * through TIFF files. Most inputs are built in memory by small helpers whose pixel values follow
 * from position or page number, so a misplaced pixel or page shows up as a wrong value. The TIFF
 * helper goes through a temporary file, because it writes with libtiff on a file descriptor, and
 * hands back the bytes.
 */
#include <quorvel/image/image.hpp>

#include <gtest/gtest.h>

#include <tiffio.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace quorvel::image {
namespace {

// A w × h RGBA image whose pixel (x, y) is (x, y, x + y, 255 - x).
Image numbered(int w, int h) {
  Image img(w, h, 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = img.data() + y * img.stride() + x * 4;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x + y);
      // Alpha differs by column, so composing or dropping it would change the bytes compared
      // later.
      p[3] = static_cast<std::uint8_t>(255 - x);
    }
  }
  return img;
}

// Points into the image without a bounds check, and is valid only while the image lives.
const std::uint8_t* at(const Image& img, int x, int y) { return img.data() + y * img.stride() + x * img.channels(); }

TEST(Png, RgbaRoundTripKeepsEveryByte) {
  const Image img = numbered(7, 3);
  auto png = encode_png(img.view());
  ASSERT_TRUE(png) << png.error();
  ASSERT_TRUE(looks_like_png(png->bytes()));
  auto back = decode_png_rgba(png->bytes());
  ASSERT_TRUE(back) << back.error();
  ASSERT_EQ(back->width(), 7);
  ASSERT_EQ(back->height(), 3);
  ASSERT_EQ(back->channels(), 4);
  // Both images have packed rows, so one comparison covers all 7 × 3 × 4 = 84 bytes with no
  // padding between rows.
  EXPECT_EQ(std::memcmp(back->data(), img.data(), img.size_bytes()), 0);
}

TEST(Png, DecodeForRecognitionComposesAlphaOntoWhite) {
  Image img(1, 1, 4);  // black, fully transparent
  auto png = encode_png(img.view());
  ASSERT_TRUE(png);
  auto rgb = decode_image(png->bytes());
  ASSERT_TRUE(rgb) << rgb.error();
  ASSERT_EQ(rgb->channels(), 3);
  // With alpha 0 nothing of the black shows, so the white background comes through as 255.
  EXPECT_EQ(rgb->data()[0], 255);
}

TEST(Rotate, QuarterTurnsMovePixelsClockwise) {
  const Image img = numbered(3, 2);
  struct Case {
    unsigned degrees;
    int w, h;
    int sx, sy;  // the source pixel that lands at (0, 0)
  };
  // For 90 degrees the source pixel (0, 1) lands at x = 2 - 1 - 1 = 0, y = 0: the bottom left
  // corner becomes the top left.
  const Case cases[] = {{0, 3, 2, 0, 0}, {90, 2, 3, 0, 1}, {180, 3, 2, 2, 1}, {270, 2, 3, 2, 0}};
  for (const auto& c : cases) {
    const Image turned = rotate_clockwise(img.view(), c.degrees);
    ASSERT_EQ(turned.width(), c.w) << c.degrees;
    ASSERT_EQ(turned.height(), c.h) << c.degrees;
    EXPECT_EQ(std::memcmp(at(turned, 0, 0), at(img, c.sx, c.sy), 4), 0) << c.degrees;
  }
  // Four quarter turns give the image back.
  Image t = rotate_clockwise(img.view(), 90);
  // The sizes go 2 × 3, 3 × 2, 2 × 3, 3 × 2. Each turn is complete before it replaces the image
  // its view borrows from.
  for (int i = 0; i < 3; ++i) t = rotate_clockwise(t.view(), 90);
  EXPECT_EQ(std::memcmp(t.data(), img.data(), img.size_bytes()), 0);
}

TEST(WrapRgba, RefusesShortBuffersAndOverflowingSizes) {
  // 24 bytes are exactly 3 × 2 × 4, so the first call passes with nothing to spare, while 4 × 2
  // needs 32.
  std::vector<std::uint8_t> buf(4 * 6);
  EXPECT_TRUE(wrap_rgba(buf, 3, 2));
  EXPECT_FALSE(wrap_rgba(buf, 4, 2));
  EXPECT_FALSE(wrap_rgba(buf, 0, 2));
  EXPECT_FALSE(wrap_rgba(buf, 0xFFFFFFFFu, 0xFFFFFFFFu));
}

TEST(Decode, RefusesDeclaredSizesBeyondTheLimitBeforeAllocating) {
  // A PNG header declaring 40000 × 40000 pixels and no data.
  const unsigned char ihdr_png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                    0, 0, 0x9c, 0x40, 0, 0, 0x9c, 0x40, 8, 6, 0, 0, 0, 0x64, 0x4b, 0x1c, 0x2a};
  auto r = decode_png(std::span<const std::uint8_t>(ihdr_png, sizeof ihdr_png));
  ASSERT_FALSE(r);
  // Each signature check tests the length before it reads a byte, so empty input falls through to
  // the unsupported format error.
  EXPECT_FALSE(decode_image(std::span<const std::uint8_t>()));
}

// A grey TIFF with one directory a page; page i is filled with 40 × (i + 1).
std::vector<std::uint8_t> tiff_pages(const std::vector<std::pair<int, int>>& sizes) {
  // A writable array, because mkstemp replaces the X characters with the name it chose.
  char path[] = "/tmp/quorvel-image-tiff-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return {};
  TIFF* tif = TIFFFdOpen(fd, path, "w");
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto [w, h] = sizes[i];
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(sizes.size()));
    // The grey value fits a byte for up to six pages (240); a seventh would wrap from 280 to 24.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w), static_cast<std::uint8_t>(40 * (i + 1)));
    for (int y = 0; y < h; ++y) TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    // Finishes this page's directory; the fields set in the next round belong to a new one.
    TIFFWriteDirectory(tif);
  }
  // Closes the descriptor too, and must come before the file is read back so that everything is
  // written out.
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return bytes;
}

TEST(TiffPages, EveryPageInFileOrderOneAtATime) {
  // The pages object borrows these bytes, so they are held in a variable that outlives it. The
  // differing sizes tell the pages apart.
  const auto tiff = tiff_pages({{8, 4}, {5, 9}, {3, 3}});
  auto pages = TiffPages::open(tiff, 1000);
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->count(), 3u);
  const std::pair<int, int> sizes[] = {{8, 4}, {5, 9}, {3, 3}};
  for (std::size_t i = 0; i < 3; ++i) {
    auto page = pages->decode_next();
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->width(), sizes[i].first);
    EXPECT_EQ(page->height(), sizes[i].second);
    // Opaque grey passes through the RGB conversion unchanged, giving 40, 80 and 120.
    EXPECT_EQ(page->data()[0], 40 * (i + 1)) << "page " << i + 1;
  }
  EXPECT_FALSE(pages->decode_next());
  // decode_tiff keeps reading the first page only.
  auto first = decode_tiff(tiff);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width(), 8);
}

TEST(TiffPages, CountsToOnePastTheLimitAndRefusesDataThatIsNoTiff) {
  const auto tiff = tiff_pages({{2, 2}, {2, 2}, {2, 2}});
  auto limited = TiffPages::open(tiff, 1);
  ASSERT_TRUE(limited);
  // Counting starts at 1, reads one more directory while 1 <= 1, and stops at 2 without visiting
  // the third page.
  EXPECT_EQ(limited->count(), 2u) << "counted to one past the limit";
  // Starts with a valid TIFF signature but is 7 bytes long, one short of the 8-byte header, so the
  // failure comes from opening it.
  const std::uint8_t junk[] = {'I', 'I', 42, 0, 1, 2, 3};
  auto broken = TiffPages::open(junk, 10);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "not a readable TIFF");
  const auto one_page = tiff_pages({{4, 4}});
  auto single = TiffPages::open(one_page, 1);
  ASSERT_TRUE(single);
  // A file exactly at the limit has no further directory to read, so its count stays at 1 and does
  // not signal more pages.
  EXPECT_EQ(single->count(), 1u);
}

}  // namespace
}  // namespace quorvel::image
