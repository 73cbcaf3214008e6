// What the controls do on screen, pinned by where a single opaque dot shows
// up: the expected places come from the controls' meaning (Direction 0 moves
// up, 90 right; positive Rotation turns clockwise with y pointing down; the
// anchor stays put under Scale and Rotation; Distance counts full-resolution
// pixels), not from the maps, so a sign error shared by the plan and a
// reference written from it still fails here.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/modes.h"
#include "sampling_plan.h"
#include "split_controls.h"
#include "test_world.h"

namespace {

constexpr A_long kSize = 41;
constexpr A_long kAnchor = 20;  // the anchor sits at this pixel's centre

struct Place {
  A_long x, y;
};

struct ScreenCase {
  const char* name;
  Place dot;         // the source's one opaque pixel
  double redWeight;  // percent; green and blue stay at 0 and so stay put
  double distance;
  double direction;  // degrees
  double scale;      // percent
  double rotation;   // degrees
  PF_RationalScale downsample;
  Place red;  // where the red channel shows the dot
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// The centre of one colour component's light over the output, in pixel
// indices: the dot's place, also where Scale and Rotation spread it over
// several pixels.
struct Centre {
  double x, y;
};

Centre CentreOfLight(const SplitInfo& info, PF_FpShort PF_PixelFloat::*component) {
  double sum = 0.0, sumX = 0.0, sumY = 0.0;
  for (A_long y = 0; y < kSize; ++y) {
    for (A_long x = 0; x < kSize; ++x) {
      const double value = FillOne<PF_PixelFloat>(info, x, y).*component;
      sum += value;
      sumX += value * x;
      sumY += value * y;
    }
  }
  return {sumX / sum, sumY / sum};
}

void ExpectAt(const Centre& centre, const Place& place, const char* channel) {
  EXPECT_NEAR(centre.x, place.x, 1e-3) << channel;
  EXPECT_NEAR(centre.y, place.y, 1e-3) << channel;
}

class ScreenGeometry : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenGeometry, TheDotLandsWhereTheControlsSay) {
  const ScreenCase& t = GetParam();
  TestWorld<PF_PixelFloat> world(kSize, kSize);
  world.At(t.dot.x, t.dot.y) = PF_PixelFloat{1.0f, 1.0f, 1.0f, 1.0f};
  SplitControls c = NeutralControls();
  c.anchorX = c.anchorY = (2 * kAnchor + 1) << 15;  // a pixel centre, in 16.16
  c.weights[0] = t.redWeight;
  c.distance = t.distance;
  c.direction = static_cast<PF_Fixed>(t.direction * 65536);
  c.scale = t.scale;
  c.rotation = static_cast<PF_Fixed>(t.rotation * 65536);
  c.downsampleX = c.downsampleY = t.downsample;
  c.tiling = kTilingOff;
  const SplitInfo info = BuildPlan(c, world.def(), kSize, kSize);
  ExpectAt(CentreOfLight(info, &PF_PixelFloat::red), t.red, "red");
  ExpectAt(CentreOfLight(info, &PF_PixelFloat::green), t.dot, "green");
  ExpectAt(CentreOfLight(info, &PF_PixelFloat::blue), t.dot, "blue");
}

constexpr PF_RationalScale kFull{1, 1};
constexpr PF_RationalScale kHalf{1, 2};
constexpr Place kAt{kAnchor, kAnchor};

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenGeometry,
    testing::Values(
        ScreenCase{"DirectionZeroMovesUp", kAt, 100, 5, 0, 100, 0, kFull, {20, 15}},
        ScreenCase{"DirectionNinetyMovesRight", kAt, 100, 5, 90, 100, 0, kFull, {25, 20}},
        ScreenCase{"DirectionOneEightyMovesDown", kAt, 100, 5, 180, 100, 0, kFull, {20, 25}},
        ScreenCase{"DirectionTwoSeventyMovesLeft", kAt, 100, 5, 270, 100, 0, kFull, {15, 20}},
        ScreenCase{"NegativeWeightMovesTheOtherWay", kAt, -100, 5, 90, 100, 0, kFull, {15, 20}},
        ScreenCase{"DistanceCountsFullResolutionPixels", kAt, 100, 10, 90, 100, 0, kHalf, {25, 20}},
        // Right of the anchor, a quarter turn clockwise on screen is below it.
        ScreenCase{"RotationTurnsClockwise", {25, 20}, 100, 0, 0, 100, 90, kFull, {20, 25}},
        ScreenCase{
            "NegativeRotationTurnsAnticlockwise", {25, 20}, 100, 0, 0, 100, -90, kFull, {20, 15}},
        ScreenCase{"RotationKeepsTheAnchor", kAt, 100, 0, 0, 100, 37, kFull, kAt},
        ScreenCase{"ScaleKeepsTheAnchor", kAt, 100, 0, 0, 300, 0, kFull, kAt},
        ScreenCase{"ScaleSpreadsFromTheAnchor", {23, 20}, 100, 0, 0, 200, 0, kFull, {26, 20}},
        ScreenCase{"NegativeWeightShrinksTowardsTheAnchor",
                   {24, 20},
                   -100,
                   0,
                   0,
                   200,
                   0,
                   kFull,
                   {22, 20}}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

}  // namespace
