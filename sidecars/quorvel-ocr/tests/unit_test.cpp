// The sidecar's pure rules: command line, reading order, split addresses, character counting,
// rendering sizes, image pixel formats and straightening.
#include "command_line.hpp"
#include "deskew.hpp"
#include "fixtures.hpp"
#include "image_decode.hpp"
#include "native_text.hpp"
#include "rasterize.hpp"
#include "split_addresses.hpp"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <png.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include <string>
#include <tuple>
#include <vector>

namespace quorvel_ocr {
namespace {

std::expected<Settings, SidecarError> parse(std::vector<std::string_view> args) {
  return parse_command_line(args);
}

TEST(CommandLine, FlagsPathAndThreshold) {
  struct Case {
    std::vector<std::string_view> args;
    bool stdin_input, image, force, list;
    std::string path;
    std::int64_t threshold;
  };
  const std::vector<Case> cases{
      {{"doc.pdf"}, false, false, false, false, "doc.pdf", 30},
      {{"--stdin", "--image", "--image"}, true, true, false, false, "", 30},
      {{"a.pdf", "--force-ocr", "b.pdf"}, false, false, true, false, "b.pdf", 30},
      {{"a.pdf", "--ocr-threshold"}, false, false, false, false, "a.pdf", 30},
      {{"--ocr-threshold", "-5", "a.pdf"}, false, false, false, false, "a.pdf", -5},
      {{"--ocr-threshold", "+12", "a.pdf"}, false, false, false, false, "a.pdf", 12},
      {{"--ocr-threshold", "12x", "a.pdf"}, false, false, false, false, "a.pdf", 30},
      {{"--ocr-threshold", "1.5"}, false, false, false, false, "", 30},
      {{"--ocr-threshold", "99999999999999999999"}, false, false, false, false, "", 30},
      {{"--ocr-threshold", "-9223372036854775808"}, false, false, false, false, "", INT64_MIN},
      {{"--ocr-threshold", "7", "--ocr-threshold", "x"}, false, false, false, false, "", 7},
      {{"--ocr-threshold", "--stdin"}, false, false, false, false, "", 30},  // consumed as a value
      {{"--list-languages", "--STDIN"}, false, false, false, true, "--STDIN", 30},
  };
  for (const auto& c : cases) {
    const auto s = parse(c.args);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->stdin_input, c.stdin_input) << c.args.front();
    EXPECT_EQ(s->image, c.image) << c.args.front();
    EXPECT_EQ(s->force_ocr, c.force) << c.args.front();
    EXPECT_EQ(s->list_languages, c.list) << c.args.front();
    EXPECT_EQ(s->path, c.path) << c.args.front();
    EXPECT_EQ(s->threshold, c.threshold) << c.args.front() << " " << c.args.back();
  }
  EXPECT_EQ(parse({}).error().message(), kUsage);
}

// Words of one line as (text, left, right); every word 28 pixels tall.
std::vector<LineWord> line_of(std::vector<std::tuple<std::string, int, int>> words) {
  std::vector<LineWord> line;
  for (auto& [text, left, right] : words) line.push_back({std::move(text), PixelBox{left, 100, right, 128}, 0.9f});
  return line;
}

std::vector<std::string> texts(const std::vector<LineWord>& line) {
  std::vector<std::string> out;
  for (const LineWord& w : line) out.push_back(w.text);
  return out;
}

TEST(SplitAddresses, AFullStopBeforeAnAddressHalfWithoutAWordSpaceJoins) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, int, int>> words;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"letter gap", {{"claire.", 219, 297}, {"verhoeven@example.be", 301, 642}}, {"claire.verhoeven@example.be"}},
      {"boxes overlapping", {{"claire.", 272, 396}, {"verhoeven@example.be", 387, 872}}, {"claire.verhoeven@example.be"}},
      {"inside a line",
       {{"E-mail", 103, 185}, {":", 200, 203}, {"claire.", 219, 297}, {"verhoeven@example.be", 301, 642}, {"ok", 655, 680}},
       {"E-mail", ":", "claire.verhoeven@example.be", "ok"}},
      {"a chain", {{"jan.", 100, 150}, {"de.", 155, 190}, {"smet@example.be", 195, 400}}, {"jan.de.smet@example.be"}},
      // 0.42 of the height, but a monospaced line whose word gaps are 26.
      {"monospaced", {{"Mail", 100, 160}, {"claire.", 186, 270}, {"verhoeven@example.be", 282, 560}, {"ok", 586, 610}},
       {"Mail", "claire.verhoeven@example.be", "ok"}},
      {"no @ after the stop", {{"done.", 272, 346}, {"Next", 349, 410}}, {"done.", "Next"}},
      {"no stop before the @", {{"claire", 219, 290}, {"verhoeven@example.be", 293, 642}}, {"claire", "verhoeven@example.be"}},
      {"a word space", {{"me.", 100, 150}, {"jan@example.be", 161, 400}}, {"me.", "jan@example.be"}},
      {"a wide blank", {{"claire.", 219, 297}, {"verhoeven@example.be", 340, 680}}, {"claire.", "verhoeven@example.be"}},
      {"one word", {{"claire.", 219, 297}}, {"claire."}},
  };
  for (const Case& c : cases) {
    std::vector<LineWord> line = line_of(c.words);
    join_split_addresses(line);
    EXPECT_EQ(texts(line), c.expected) << c.name;
  }
}

TEST(SplitAddresses, TheJoinedWordCoversBothHalvesAndKeepsTheLowerConfidence) {
  std::vector<LineWord> line{{"claire.", PixelBox{219, 104, 297, 126}, 0.8f},
                             {"verhoeven@example.be", PixelBox{301, 100, 642, 132}, 0.6f}};
  join_split_addresses(line);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].box.left, 219);
  EXPECT_EQ(line[0].box.top, 100);
  EXPECT_EQ(line[0].box.right, 642);
  EXPECT_EQ(line[0].box.bottom, 132);
  EXPECT_FLOAT_EQ(line[0].confidence, 0.6f);

  // Lines are joined one at a time: a line's last word never meets the
  // next line's first.
  std::vector<LineWord> first = line_of({{"Ecrire", 100, 180}, {"claire.", 190, 270}});
  std::vector<LineWord> second = line_of({{"verhoeven@example.be", 100, 440}});
  join_split_addresses(first);
  join_split_addresses(second);
  EXPECT_EQ(texts(first), (std::vector<std::string>{"Ecrire", "claire."}));
  EXPECT_EQ(texts(second), (std::vector<std::string>{"verhoeven@example.be"}));
}

TEST(NativeText, TrimsAndCountsVisibleCharacters) {
  struct Case {
    std::string text;
    std::string trimmed;
    std::int64_t count;
  };
  const std::vector<Case> cases{
      {" \n a b\nc \t\n", "a b\nc", 3},
      {"\u00a0\u3000x\u2028", "x", 1},
      {"e\u0301t\u00e9", "e\u0301t\u00e9", 3},           // e + combining accent is one character
      {"\U0001F469\u200D\U0001F4BB!", "\U0001F469\u200D\U0001F4BB!", 2},  // one emoji sequence
      {"\r\n", "", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
    EXPECT_EQ(count_visible_characters(trim_white_space(c.text)), c.count) << c.text;
  }
  EXPECT_EQ(count_visible_characters(std::string(29, 'x')), 29);
}

TEST(RenderedSize, ScalesPointsToPixelsAt200Dpi) {
  struct Case {
    double w, h;
    int pw, ph;
  };
  const std::vector<Case> cases{
      {612, 792, 1700, 2200},
      {595.28, 841.89, 1654, 2339},
      {0.1, 0, 1, 1},  // at least one pixel
  };
  for (const auto& c : cases) {
    const auto size = rendered_size(c.w, c.h, 200);
    ASSERT_TRUE(size) << c.w;
    EXPECT_EQ(size->width, c.pw) << c.w;
    EXPECT_EQ(size->height, c.ph) << c.w;
  }
  // Halves round away from zero.
  const auto halves = rendered_size(2.5, 1.5, 72);
  ASSERT_TRUE(halves);
  EXPECT_EQ(halves->width, 3);
  EXPECT_EQ(halves->height, 2);
  for (const auto& [w, h] : std::vector<std::pair<double, double>>{
           {1e300, 792}, {612, std::numeric_limits<double>::infinity()}, {std::nan(""), 1}, {14400, 14400}, {3000, 3000}}) {
    EXPECT_FALSE(rendered_size(w, h, 200)) << w << " x " << h;
  }
}


// A PNG of one row in any colour type and bit depth, written with libpng's
// full interface (the simplified one always adds gamma information).
struct PngRecipe {
  int width;
  int bit_depth;
  int colour_type;
  std::vector<std::uint8_t> row;
  double gamma = 0;  // 0: no gAMA chunk
  std::vector<png_color> palette = {};
  std::vector<png_byte> transparency = {};
};

std::string write_png(const PngRecipe& recipe) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, recipe.width, 1, recipe.bit_depth, recipe.colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (recipe.gamma > 0) png_set_gAMA(png, info, recipe.gamma);
  if (!recipe.palette.empty()) png_set_PLTE(png, info, recipe.palette.data(), static_cast<int>(recipe.palette.size()));
  if (!recipe.transparency.empty()) {
    png_set_tRNS(png, info, recipe.transparency.data(), static_cast<int>(recipe.transparency.size()), nullptr);
  }
  png_write_info(png, info);
  std::vector<std::uint8_t> row = recipe.row;
  png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(DecodeImage, PngPixelFormatsKeepTheirToneOnWhite) {
  struct Case {
    const char* name;
    PngRecipe png;
    std::vector<std::uint8_t> pixels;  // the decoded first two pixels
  };
  const std::vector<Case> cases{
      {"grey, 8 bits", {2, 8, PNG_COLOR_TYPE_GRAY, {0x80, 0x40}}, {0x80, 0x40}},
      // 16-bit samples without gamma information are sRGB like 8-bit ones:
      // read as linear light, dark grey text would come out pale.
      {"grey, 16 bits", {2, 16, PNG_COLOR_TYPE_GRAY, {0x80, 0x80, 0x40, 0x40}}, {0x80, 0x40}},
      {"colour, 16 bits", {2, 16, PNG_COLOR_TYPE_RGB, {0x80, 0x80, 0x40, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0xFF, 0xFF}},
       {0x80, 0x40, 0x00, 0x40, 0x00, 0xFF}},
      {"grey, 16 bits, declared gamma", {2, 16, PNG_COLOR_TYPE_GRAY, {0x80, 0x80, 0x40, 0x40}, 1 / 2.2}, {0x80, 0x40}},
      {"grey with alpha: transparent is white", {2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {0x00, 0x00, 0x00, 0xFF}}, {0xFF, 0x00}},
      {"grey with alpha, 16 bits", {2, 16, PNG_COLOR_TYPE_GRAY_ALPHA, {0x40, 0x40, 0xFF, 0xFF, 0, 0, 0, 0}}, {0x40, 0xFF}},
      {"palette with a transparent entry",
       {2, 8, PNG_COLOR_TYPE_PALETTE, {0, 1}, 0, {{10, 20, 30}, {200, 100, 50}}, {0, 255}},
       {0xFF, 0xFF, 0xFF, 200, 100, 50}},
      {"one bit a pixel", {8, 1, PNG_COLOR_TYPE_GRAY, {0x55}}, {0x00, 0xFF}},
  };
  for (const auto& c : cases) {
    const std::string png = write_png(c.png);
    const auto image = decode_image({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(image) << c.name;
    const std::vector<std::uint8_t> got(image->data(), image->data() + c.pixels.size());
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
      EXPECT_NEAR(got[i], c.pixels[i], 1) << c.name << " byte " << i;
    }
  }
}


// A CMYK JPEG as print workflows write it: samples stored inverted (255 is
// no ink), white paper with a black bar across the middle rows.
std::string cmyk_jpeg_with_black_bar(int width, int height) {
  std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(width) * height * 4, 255);
  for (int y = height / 3; y < 2 * height / 3; ++y) {
    for (int x = 0; x < width; ++x) cmyk[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = 0;
  }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, cmyk.data(), width, 0, height, TJPF_CMYK, &out, &size, TJSAMP_444, 95, 0);
  std::string bytes = rc == 0 ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

TEST(DecodeImage, CmykJpegBecomesRgb) {
  const std::string jpeg = cmyk_jpeg_with_black_bar(48, 48);
  ASSERT_FALSE(jpeg.empty());
  const auto image = decode_image({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()});
  ASSERT_TRUE(image);
  ASSERT_EQ(image->channels(), 3);
  EXPECT_EQ(image->width(), 48);
  EXPECT_EQ(image->height(), 48);
  const auto pixel = [&](int x, int y) { return image->data() + (static_cast<std::size_t>(y) * 48 + x) * 3; };
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(pixel(10, 4)[c], 250) << "paper, channel " << c;
    EXPECT_LE(pixel(10, 24)[c], 5) << "bar, channel " << c;
  }
}


TEST(DecodeImage, WebpAlphaIsComposedOntoWhite) {
  // Black text on a transparent background, as screenshots are often saved:
  // top half transparent, bottom half opaque black.
  PIX* pix = pixCreate(8, 8, 32);
  ASSERT_NE(pix, nullptr);
  pixSetSpp(pix, 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) pixSetPixel(pix, x, y, y < 4 ? 0x00000000u : 0x000000FFu);
  }
  l_uint8* webp = nullptr;
  size_t size = 0;
  const int rc = pixWriteMemWebP(&webp, &size, pix, 100, /*lossless=*/1);
  pixDestroy(&pix);
  ASSERT_EQ(rc, 0);
  const auto image = decode_image({webp, size});
  lept_free(webp);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->channels(), 3);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(image->data()[(1 * 8 + 1) * 3 + c], 255) << "transparent, channel " << c;
    EXPECT_EQ(image->data()[(6 * 8 + 1) * 3 + c], 0) << "opaque black, channel " << c;
  }
}


// An uncompressed 4 x 4 grey TIFF with the given Orientation tag whose first
// stored pixel is black and all others white.
std::string tiff_with_orientation(std::uint16_t orientation) {
  std::string t("II*\0\x08\0\0\0", 8);
  const auto u16 = [&](std::uint32_t v) { t += static_cast<char>(v & 0xFF), t += static_cast<char>(v >> 8 & 0xFF); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const std::vector<std::pair<std::uint16_t, std::uint32_t>> entries{
      {256, 4}, {257, 4}, {258, 8}, {259, 1}, {262, 1}, {273, 8 + 2 + 10 * 12 + 4},
      {274, orientation}, {277, 1}, {278, 4}, {279, 16}};
  u16(static_cast<std::uint32_t>(entries.size()));
  for (const auto& [tag, value] : entries) {
    u16(tag);
    u16(tag == 273 || tag == 279 || tag == 256 || tag == 257 ? 4 : 3);  // LONG or SHORT
    u32(1);
    u32(value);  // a SHORT sits in the low half of the value field
  }
  u32(0);  // no next directory
  t += '\0';
  t += std::string(15, '\xFF');
  return t;
}

TEST(DecodeImage, TiffPixelsComeAsStoredWhateverTheOrientationTag) {
  // No orientation is applied to any format (JPEG's EXIF tag is not read
  // either): the recognised image is the stored pixel grid, never a mirror.
  for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
    const std::string tiff = tiff_with_orientation(orientation);
    const auto image = decode_image({reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size()});
    ASSERT_TRUE(image) << orientation;
    ASSERT_EQ(image->channels(), 3);
    std::string dark;
    for (int i = 0; i < 16; ++i) dark += image->data()[3 * i] < 128 ? '#' : '.';
    EXPECT_EQ(dark, "#...............") << "orientation " << orientation;
  }
}

Bitmap decoded(const std::string& bytes) {
  auto image = decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (!image) std::abort();
  return std::move(*image);
}

const std::vector<std::string> kLetterLines(14, "Suite a votre consultation du deux mars, nous vous proposons un");

// The skew finder gives the turn of a photographed letter's lines, and the
// straightened page has straight lines: the two agree on which way is which.
TEST(Straighten, TurnsALetterBackByItsOwnSkew) {
  for (const double degrees : {-3.0, 0.0, 1.0, 2.5, 7.0}) {
    const Bitmap photo = decoded(testing::make_photo(kLetterLines, degrees));
    const auto skew = estimate_skew(photo.view());
    ASSERT_TRUE(skew) << degrees;
    EXPECT_NEAR(*skew, degrees, 0.1) << degrees;
    EXPECT_EQ(worth_straightening(*skew), degrees != 0.0) << degrees;
    if (!worth_straightening(*skew)) continue;
    const Straightened straight = straighten(photo.view(), *skew);
    EXPECT_EQ(straight.image.channels(), photo.channels());
    const auto residual = estimate_skew(straight.image.view());
    ASSERT_TRUE(residual) << degrees;
    EXPECT_NEAR(*residual, 0.0, 0.1) << degrees;
  }
}

// Nothing to straighten by: no lines of text, or a turn past what a page
// fed askew has (then the page is recognised as it is).
TEST(Straighten, NoAngleWithoutTextLinesOrPastTheLimit) {
  Bitmap blank(600, 800, 3);
  std::memset(blank.data(), 255, blank.size_bytes());
  EXPECT_FALSE(estimate_skew(blank.view()));

  Bitmap noise(600, 800, 1);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < noise.size_bytes(); ++i) noise.data()[i] = random() % 8 == 0 ? 0 : 255;
  EXPECT_FALSE(estimate_skew(noise.view()));

  const Bitmap turned = decoded(testing::make_photo(kLetterLines, 20.0));
  const auto skew = estimate_skew(turned.view());
  EXPECT_FALSE(skew && worth_straightening(*skew)) << *skew;
}

// The straightened canvas holds every source pixel, and a box anywhere on
// it comes back inside the source image.
TEST(Straighten, CanvasKeepsThePageAndBoxesComeBackInside) {
  Bitmap page(1000, 1400, 3);
  std::memset(page.data(), 255, page.size_bytes());
  const Straightened straight = straighten(page.view(), 3.0);
  const double s = std::sin(3.0 * M_PI / 180), c = std::cos(3.0 * M_PI / 180);
  EXPECT_GE(straight.image.width(), 1000 * c + 1400 * s);
  EXPECT_GE(straight.image.height(), 1000 * s + 1400 * c);
  const PixelBox whole = straight.turn.to_source({0, 0, straight.image.width(), straight.image.height()});
  EXPECT_EQ(whole.left, 0);
  EXPECT_EQ(whole.top, 0);
  EXPECT_EQ(whole.right, 1000);
  EXPECT_EQ(whole.bottom, 1400);
  // The middle of the canvas is the middle of the page.
  const int mx = straight.image.width() / 2, my = straight.image.height() / 2;
  const PixelBox middle = straight.turn.to_source({mx - 1, my - 1, mx + 1, my + 1});
  EXPECT_NEAR((middle.left + middle.right) / 2.0, 500, 1.5);
  EXPECT_NEAR((middle.top + middle.bottom) / 2.0, 700, 1.5);
}

}  // namespace
}  // namespace quorvel_ocr
