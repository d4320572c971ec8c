#include "deskew.hpp"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace quorvel_ocr {
namespace {

// Leptonica's skew finder: a coarse sweep at a quarter of the resolution,
// then a binary search at half. The sweep reaches past the largest angle we
// straighten, so that an angle at the edge of the sweep (where the finder
// is least reliable) is never taken.
constexpr l_int32 kSweepReduction = 4;
constexpr l_int32 kSearchReduction = 2;
constexpr l_float32 kSweepRange = 12.0f;
constexpr l_float32 kSweepDelta = 1.0f;
constexpr l_float32 kSearchDelta = 0.01f;
// Leptonica's own deskew leaves a page as it is below this confidence
// (ratio of the best to the worst line score).
constexpr l_float32 kMinConfidence = 3.0f;

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

struct WipeAndDestroy {
  void operator()(PIX* p) const {
    explicit_bzero(pixGetData(p),
                   static_cast<std::size_t>(pixGetWpl(p)) * 4 * static_cast<std::size_t>(pixGetHeight(p)));
    pixDestroy(&p);
  }
};
using PixHandle = std::unique_ptr<PIX, WipeAndDestroy>;

// Brightness of a pixel, channel order aside (RGB, BGRA, grey all work).
int brightness(const std::uint8_t* pixel, int channels) {
  if (channels < 3) return pixel[0];
  return (pixel[0] + pixel[1] + pixel[2]) / 3;
}

// Otsu's threshold over the image's brightness: pixels at or below it are
// ink. None for an image of a single brightness.
std::optional<int> ink_threshold(const ImageView& image) {
  std::array<std::uint64_t, 256> histogram{};
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride);
    for (int x = 0; x < image.width; ++x) ++histogram[brightness(row + x * image.channels, image.channels)];
  }
  const double total = static_cast<double>(image.width) * image.height;
  double sum = 0;
  for (int v = 0; v < 256; ++v) sum += static_cast<double>(v) * static_cast<double>(histogram[v]);
  double below = 0, below_sum = 0, best = 0;
  std::optional<int> threshold;
  for (int t = 0; t < 255; ++t) {
    below += static_cast<double>(histogram[t]);
    below_sum += static_cast<double>(t) * static_cast<double>(histogram[t]);
    const double above = total - below;
    if (below == 0 || above == 0) continue;
    const double difference = below_sum / below - (sum - below_sum) / above;
    const double between = below * above * difference * difference;
    if (between > best) {
      best = between;
      threshold = t;
    }
  }
  return threshold;
}

}  // namespace

std::optional<double> estimate_skew(const ImageView& image) {
  if (image.width <= 0 || image.height <= 0) return std::nullopt;
  const auto threshold = ink_threshold(image);
  if (!threshold) return std::nullopt;
  PixHandle ink(pixCreate(image.width, image.height, 1));
  if (!ink) return std::nullopt;
  l_uint32* words = pixGetData(ink.get());
  const l_int32 wpl = pixGetWpl(ink.get());
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride);
    l_uint32* out = words + static_cast<std::size_t>(y) * static_cast<std::size_t>(wpl);
    for (int x = 0; x < image.width; ++x) {
      if (brightness(row + x * image.channels, image.channels) <= *threshold) SET_DATA_BIT(out, x);
    }
  }
  l_float32 angle = 0, confidence = 0;
  if (pixFindSkewSweepAndSearch(ink.get(), &angle, &confidence, kSweepReduction, kSearchReduction, kSweepRange,
                                kSweepDelta, kSearchDelta) != 0) {
    return std::nullopt;
  }
  if (!(confidence >= kMinConfidence) || !(std::abs(angle) <= kMaxStraightenDegrees)) return std::nullopt;
  // Leptonica gives the clockwise turn that straightens the page.
  return -static_cast<double>(angle);
}

bool worth_straightening(double degrees) noexcept {
  return std::abs(degrees) >= kMinStraightenDegrees && std::abs(degrees) <= kMaxStraightenDegrees;
}

PixelBox Turn::to_source(const PixelBox& box) const {
  const double c = std::cos(degrees * kRadiansPerDegree), s = std::sin(degrees * kRadiansPerDegree);
  const double cx = width / 2.0, cy = height / 2.0;
  const double sx = source_width / 2.0, sy = source_height / 2.0;
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const int x : {box.left, box.right}) {
    for (const int y : {box.top, box.bottom}) {
      const double u = x - cx, v = y - cy;
      const double px = sx + c * u - s * v, py = sy + s * u + c * v;
      left = std::min(left, px);
      right = std::max(right, px);
      top = std::min(top, py);
      bottom = std::max(bottom, py);
    }
  }
  const auto clamp = [](double value, int limit) {
    return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(limit)));
  };
  return {clamp(std::floor(left), source_width), clamp(std::floor(top), source_height),
          clamp(std::ceil(right), source_width), clamp(std::ceil(bottom), source_height)};
}

Straightened straighten(const ImageView& image, double degrees) {
  const double c = std::cos(degrees * kRadiansPerDegree), s = std::sin(degrees * kRadiansPerDegree);
  Turn turn{degrees, image.width, image.height, image.width, image.height};
  // The canvas that holds the whole turned page; the source's own size when
  // that would pass the bitmap limits (the corners, mostly margin, are cut).
  const auto wide = static_cast<int>(std::ceil(image.width * std::abs(c) + image.height * std::abs(s) - 1e-6));
  const auto tall = static_cast<int>(std::ceil(image.width * std::abs(s) + image.height * std::abs(c) - 1e-6));
  if (acceptable_size(static_cast<std::uint64_t>(wide), static_cast<std::uint64_t>(tall))) {
    turn.width = wide;
    turn.height = tall;
  }
  const int channels = image.channels;
  const auto stride = static_cast<std::size_t>(image.stride);
  Bitmap out(turn.width, turn.height, channels);
  const double cx = turn.width / 2.0, cy = turn.height / 2.0;
  const double sx = image.width / 2.0, sy = image.height / 2.0;
  constexpr int kOne = 256;  // bilinear weights in 1/256
  constexpr double kFixed = 65536.0;
  const std::int64_t step_x = std::llround(c * kFixed), step_y = std::llround(s * kFixed);
  const auto sample = [&](int x, int y, int k) -> int {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 255;
    return image.data[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x * channels + k)];
  };
  for (int y = 0; y < turn.height; ++y) {
    std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.stride());
    // The source point that the row's first pixel centre shows, shifted so
    // that whole numbers fall on source pixel centres, in 1/65536 of a
    // pixel; each pixel to the right moves it by (cos, sin).
    const double u = 0.5 - cx, v = y + 0.5 - cy;
    std::int64_t fx = std::llround((sx + c * u - s * v - 0.5) * kFixed);
    std::int64_t fy = std::llround((sy + s * u + c * v - 0.5) * kFixed);
    for (int x = 0; x < turn.width; ++x, fx += step_x, fy += step_y, o += channels) {
      const auto ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);  // floor
      const auto ax = static_cast<int>((fx >> 8) & 0xFF), ay = static_cast<int>((fy >> 8) & 0xFF);
      const bool inside = ix >= 0 && iy >= 0 && ix + 1 < image.width && iy + 1 < image.height;
      const std::uint8_t* p00 =
          inside ? image.data + static_cast<std::size_t>(iy) * stride + static_cast<std::size_t>(ix * channels)
                 : nullptr;
      for (int k = 0; k < channels; ++k) {
        // White beyond the source's edges.
        const int v00 = inside ? p00[k] : sample(ix, iy, k);
        const int v10 = inside ? p00[channels + k] : sample(ix + 1, iy, k);
        const int v01 = inside ? p00[stride + k] : sample(ix, iy + 1, k);
        const int v11 = inside ? p00[stride + channels + k] : sample(ix + 1, iy + 1, k);
        const int top = v00 * (kOne - ax) + v10 * ax, bottom = v01 * (kOne - ax) + v11 * ax;
        o[k] = static_cast<std::uint8_t>((top * (kOne - ay) + bottom * ay + kOne * kOne / 2) / (kOne * kOne));
      }
    }
  }
  return {std::move(out), turn};
}

}  // namespace quorvel_ocr
