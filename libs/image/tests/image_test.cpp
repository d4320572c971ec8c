#include <quorvel/image/image.hpp>

#include <gtest/gtest.h>

#include <cstring>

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
      p[3] = static_cast<std::uint8_t>(255 - x);
    }
  }
  return img;
}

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
  EXPECT_EQ(std::memcmp(back->data(), img.data(), img.size_bytes()), 0);
}

TEST(Png, DecodeForRecognitionComposesAlphaOntoWhite) {
  Image img(1, 1, 4);  // black, fully transparent
  auto png = encode_png(img.view());
  ASSERT_TRUE(png);
  auto rgb = decode_image(png->bytes());
  ASSERT_TRUE(rgb) << rgb.error();
  ASSERT_EQ(rgb->channels(), 3);
  EXPECT_EQ(rgb->data()[0], 255);
}

TEST(Rotate, QuarterTurnsMovePixelsClockwise) {
  const Image img = numbered(3, 2);
  struct Case {
    unsigned degrees;
    int w, h;
    int sx, sy;  // the source pixel that lands at (0, 0)
  };
  const Case cases[] = {{0, 3, 2, 0, 0}, {90, 2, 3, 0, 1}, {180, 3, 2, 2, 1}, {270, 2, 3, 2, 0}};
  for (const auto& c : cases) {
    const Image turned = rotate_clockwise(img.view(), c.degrees);
    ASSERT_EQ(turned.width(), c.w) << c.degrees;
    ASSERT_EQ(turned.height(), c.h) << c.degrees;
    EXPECT_EQ(std::memcmp(at(turned, 0, 0), at(img, c.sx, c.sy), 4), 0) << c.degrees;
  }
  // Four quarter turns give the image back.
  Image t = rotate_clockwise(img.view(), 90);
  for (int i = 0; i < 3; ++i) t = rotate_clockwise(t.view(), 90);
  EXPECT_EQ(std::memcmp(t.data(), img.data(), img.size_bytes()), 0);
}

TEST(WrapRgba, RefusesShortBuffersAndOverflowingSizes) {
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
  EXPECT_FALSE(decode_image(std::span<const std::uint8_t>()));
}

}  // namespace
}  // namespace quorvel::image
