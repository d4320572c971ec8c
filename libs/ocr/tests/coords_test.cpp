/*
 * Pins how a box is clamped to a page whose sides run from 0 to 1, and the exact JSON text of the
 * language list. A table of finite boxes fixes the clamped numbers, a second test feeds NaN and
 * infinities and asks only that the result stays in range, and the last compares the dumped text
 * character by character.
 */
#include "quorvel/ocr/coords.hpp"
#include "quorvel/ocr/language_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorvel::ocr {
namespace {

struct ClampCase {
  const char* name;
  NormBox in;
  NormBox want;
};

TEST(NormBoxClamped, LimitsOriginAndCutsSizeWithoutMoving) {
  const std::vector<ClampCase> cases{
      {"outside on every side", {1.2f, -0.1f, 0.5f, 2.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},
      {"negative width", {0.25f, 0.5f, -0.2f, 0.3f}, {0.25f, 0.5f, 0.0f, 0.3f}},
      {"reaching past the corner", {0.9f, 0.95f, 0.5f, 0.5f}, {0.9f, 0.95f, 0.1f, 0.05f}},
      {"inside stays as is", {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"negative origin", {-0.5f, -2.0f, 0.4f, 0.4f}, {0.0f, 0.0f, 0.4f, 0.4f}},
  };
  for (const auto& c : cases) {
    const NormBox got = NormBox::clamped(c.in.x, c.in.y, c.in.width, c.in.height);
    EXPECT_FLOAT_EQ(got.x, c.want.x) << c.name;
    EXPECT_FLOAT_EQ(got.y, c.want.y) << c.name;
    // Sizes get a tolerance because a cut size is a float difference: 1 - 0.95f is not exactly
    // 0.05f.
    EXPECT_NEAR(got.width, c.want.width, 1e-6f) << c.name;
    EXPECT_NEAR(got.height, c.want.height, 1e-6f) << c.name;
    // No tolerance here: rounding must not push the far edge past 1, even where the size was cut
    // to fit.
    EXPECT_LE(got.x + got.width, 1.0f) << c.name;
    EXPECT_LE(got.y + got.height, 1.0f) << c.name;
  }
}

TEST(NormBoxClamped, NonFiniteArgumentsStayInsideThePage) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const NormBox& b : {NormBox::clamped(nan, nan, nan, nan), NormBox::clamped(inf, -inf, inf, inf),
                           NormBox::clamped(0.5f, 0.5f, inf, nan)}) {
    for (float v : {b.x, b.y, b.width, b.height}) {
      // NaN fails both comparisons, so a NaN that gets through fails here too.
      EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
    }
    EXPECT_LE(b.x + b.width, 1.0f);
    EXPECT_LE(b.y + b.height, 1.0f);
  }
}

TEST(LanguageStatusJson, CompactWithMembersInOrder) {
  const std::vector<OcrLanguageStatus> list{{"en", "English", true}, {"de", "German", false}};
  EXPECT_EQ(dump_json(language_statuses_json(list)),
            R"([{"code":"en","displayName":"English","available":true},)"
            R"({"code":"de","displayName":"German","available":false}])");
}

}  // namespace
}  // namespace quorvel::ocr
