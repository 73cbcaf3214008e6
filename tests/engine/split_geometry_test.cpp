// BuildSplitInfo: channel maps, sharing, hue mix and the plan's other fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "split_controls.h"

namespace {

// Green's weight is 0, so a rotation of 30 degrees and a scale of 150 must leave no trace in its
// map. The comparisons are exact: a term off by one last place would fail here.
TEST(SplitGeometry, ZeroWeightGivesTheIdentityMap) {
  SplitControls c;  // red +100 %, green 0 %, blue -100 %
  c.rotation = 30 << 16;
  c.scale = 150.0;
  const SplitInfo info = BuildPlan(c, nullptr, 100, 100);
  const ChannelMap& green = info.channel[1];
  EXPECT_EQ(green.m00, 1.0);
  EXPECT_EQ(green.m11, 1.0);
  EXPECT_EQ(green.m01, 0.0);
  EXPECT_EQ(green.m10, 0.0);
  EXPECT_EQ(green.tx, 0.0);
  EXPECT_EQ(green.ty, 0.0);
}

// Unequal downsampling (1/2 across, 1/3 down) stretches the axes differently. Carrying a rotation
// and scale into such pixels changes the off-diagonal terms by the ratio of the axes, while that
// ratio cancels on the diagonal, so m00 and m11 must stay equal to the bit.
TEST(SplitGeometry, MapsKeepEqualDiagonal) {
  SplitControls c;
  c.rotation = 37 << 16;
  c.scale = 80.0;
  c.downsampleX = {1, 2};
  c.downsampleY = {1, 3};
  const SplitInfo info = BuildPlan(c, nullptr, 100, 100);
  for (const ChannelMap& map : info.channel) EXPECT_EQ(map.m00, map.m11);
}

// The last two fields hold the index of the earlier channel whose map is equal (0 red, 1 green),
// or -1 where the channel needs a map of its own.
struct SharingCase {
  const char* name;
  double distance, scale;
  PF_Fixed rotation;
  double weights[3];
  A_long greenSameAs, blueSameAs;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the struct's bytes.
void PrintTo(const SharingCase& c, std::ostream* os) { *os << c.name; }

class SplitSharing : public testing::TestWithParam<SharingCase> {};

TEST_P(SplitSharing, LaterChannelNamesTheEarliestEqualMap) {
  const SharingCase& t = GetParam();
  SplitControls c;
  c.distance = t.distance;
  c.scale = t.scale;
  c.rotation = t.rotation;
  for (int k = 0; k < 3; ++k) c.weights[k] = t.weights[k];
  const SplitInfo info = BuildPlan(c, nullptr, 64, 64);
  // Red has no channel before it, so it can't share. When all three maps are equal, blue must name
  // 0 and not 1, so a reader never has to follow a chain.
  EXPECT_EQ(info.channel[0].sameAs, -1);
  EXPECT_EQ(info.channel[1].sameAs, t.greenSameAs);
  EXPECT_EQ(info.channel[2].sameAs, t.blueSameAs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSharing,
    testing::Values(SharingCase{"AllWeightsEqual", 100, 150, 20 << 16, {40, 40, 40}, 0, 0},
                    SharingCase{"GreenEqualsBlue", 100, 150, 20 << 16, {100, -50, -50}, -1, 1},
                    SharingCase{"RedEqualsBlue", 100, 150, 20 << 16, {70, 10, 70}, -1, 0},
                    SharingCase{"AllDifferent", 100, 150, 20 << 16, {100, 0, -100}, -1, -1},
                    // Neutral controls: equal maps whatever the weights.
                    SharingCase{"NeutralControls", 0, 100, 0, {100, 0, -100}, 0, 0}),
    [](const testing::TestParamInfo<SharingCase>& info) { return info.param.name; });

// NaN compares unequal even to itself, so three equal weights still give three separate maps. With
// a finite distance these weights would give 0 and 0.
TEST(SplitGeometry, NanMapIsNeverShared) {
  SplitControls c;
  c.distance = std::numeric_limits<double>::quiet_NaN();
  c.weights[0] = c.weights[1] = c.weights[2] = 50.0;
  const SplitInfo info = BuildPlan(c, nullptr, 64, 64);
  // Shows that the NaN did reach the map, without which the two checks below would prove nothing.
  EXPECT_TRUE(std::isnan(info.channel[0].tx));
  EXPECT_EQ(info.channel[1].sameAs, -1);
  EXPECT_EQ(info.channel[2].sameAs, -1);
}

// Direction 90, Distance 100, red at 100 %: red moves 100 full-resolution
// pixels right, which is 50 render pixels at half resolution.
TEST(SplitGeometry, DirectionNinetyAtHalfResolution) {
  SplitControls c = NeutralControls();
  c.distance = 100.0;
  c.direction = 90 << 16;
  c.weights[0] = 100.0;
  c.anchorX = 40 << 16;
  c.anchorY = 30 << 16;
  c.downsampleX = {1, 2};
  c.downsampleY = {1, 2};
  const SplitInfo info = BuildPlan(c, nullptr, 80, 60);
  const ChannelMap& red = info.channel[0];
  // The map leads from an output pixel to the place it reads, so a move to the right is a negative
  // offset: 100 * 1/2 = 50, read from the left.
  EXPECT_EQ(red.tx, -50.0);
  // The cosine of 90 degrees isn't exactly zero in doubles, hence the tolerance.
  EXPECT_NEAR(red.ty, 0.0, 1e-12);
  EXPECT_EQ(red.m00, 1.0);
  EXPECT_EQ(red.m01, 0.0);
  EXPECT_EQ(info.channel[1].sameAs, -1);
  // Green and blue both stay put, so blue shares green's map and not red's.
  EXPECT_EQ(info.channel[2].sameAs, 1);
}

TEST(SplitGeometry, ScaleActsAsAtLeastOnePercent) {
  SplitControls zero = NeutralControls();
  zero.weights[0] = 100.0;
  zero.scale = 0.0;
  SplitControls one = zero;
  one.scale = 1.0;
  const SplitInfo a = BuildPlan(zero, nullptr, 10, 10);
  const SplitInfo b = BuildPlan(one, nullptr, 10, 10);
  // The map holds the inverse scale: 1 % gives 1 / 0.01 = 100. A scale of 0 would have no inverse,
  // which is why it takes the 1 % value.
  EXPECT_EQ(a.channel[0].m00, 100.0);
  EXPECT_EQ(a.channel[0].m00, b.channel[0].m00);
  EXPECT_EQ(a.channel[0].tx, b.channel[0].tx);
}

TEST(SplitGeometry, ZeroDownsampleDenominatorCountsAsOne) {
  SplitControls c;
  c.rotation = 10 << 16;
  SplitControls zeroDen = c;
  zeroDen.downsampleX = {1, 0};
  zeroDen.downsampleY = {1, 0};
  const SplitInfo a = BuildPlan(c, nullptr, 100, 100);
  const SplitInfo b = BuildPlan(zeroDen, nullptr, 100, 100);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(a.channel[k].tx, b.channel[k].tx);
    EXPECT_EQ(a.channel[k].m01, b.channel[k].m01);
  }
}

// hueMix holds three 3x3 blocks, one for each channel k, with row i and column j. The identity has
// a single 1 in each block, at (k, k): entries 0, 13 and 26.
bool IsIdentityMix(const SplitInfo& info) {
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (info.hueMix[9 * k + 3 * i + j] != ((i == j && j == k) ? 1.0 : 0.0)) return false;
  return true;
}

class WholeTurns : public testing::TestWithParam<int> {};

TEST_P(WholeTurns, GiveTheIdentityMix) {
  SplitControls c;
  // Angles are 16.16 fixed point. The largest case, 32400 degrees or 90 turns, gives 2123366400,
  // which still fits 32 bits.
  c.hueShift = GetParam() * 65536;
  const SplitInfo info = BuildPlan(c, nullptr, 10, 10);
  EXPECT_TRUE(info.hueIdentity);
  EXPECT_TRUE(IsIdentityMix(info));
}

INSTANTIATE_TEST_SUITE_P(Degrees, WholeTurns, testing::Values(0, 360, -360, -720, 32400));

TEST(HueMix, PartTurnsAreNotIdentity) {
  for (int degrees : {1, -10, 359, 725}) {
    SplitControls c;
    c.hueShift = degrees * 65536;
    EXPECT_FALSE(BuildPlan(c, nullptr, 10, 10).hueIdentity) << degrees;
  }
}

// -370 must reduce to -10, not to 350: the same angle, but its sine and cosine could differ in the
// last bits, and the comparison is exact.
TEST(HueMix, RemainderKeepsTheSign) {
  SplitControls minus370, minus10;
  minus370.hueShift = -370 * 65536;
  minus10.hueShift = -10 * 65536;
  const SplitInfo a = BuildPlan(minus370, nullptr, 10, 10);
  const SplitInfo b = BuildPlan(minus10, nullptr, 10, 10);
  for (int n = 0; n < 27; ++n) EXPECT_EQ(a.hueMix[n], b.hueMix[n]) << n;
}

// At 120 degrees the red axis is green, the green axis blue, the blue axis red.
TEST(HueMix, OneHundredTwentyDegreesPermutesTheAxes) {
  SplitControls c;
  c.hueShift = 120 * 65536;
  const SplitInfo info = BuildPlan(c, nullptr, 10, 10);
  // The colour component that channel k's axis lands on. Red's block, for example, has its 1 at
  // row 1, column 1, which is entry 4.
  const int axisComponent[3] = {1, 2, 0};
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const bool on = i == axisComponent[k] && j == axisComponent[k];
        EXPECT_NEAR(info.hueMix[9 * k + 3 * i + j], on ? 1.0 : 0.0, 1e-15)
            << "k " << k << " i " << i << " j " << j;
      }
    }
  }
}

TEST(HueMix, BlocksAreSymmetric) {
  SplitControls c;
  // The added 1234 / 65536 of a degree keeps the angle fractional, away from whole-degree values.
  c.hueShift = 47 * 65536 + 1234;
  const SplitInfo info = BuildPlan(c, nullptr, 10, 10);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(info.hueMix[9 * k + 3 * i + j], info.hueMix[9 * k + 3 * j + i]);
}

TEST(SplitGeometry, BlendAndTilingFields) {
  for (A_long blend : {1, 2, 3}) {
    SplitControls c;
    c.blendMethod = blend;
    // Gives 4, 5 and 6. Values beyond the known modes must pass through the plan unchanged, since
    // the tap code itself treats them as Off.
    c.tiling = blend + 3;
    const SplitInfo info = BuildPlan(c, nullptr, 10, 10);
    EXPECT_EQ(info.negative, blend == 2);
    EXPECT_EQ(info.tiling, blend + 3);
  }
}

TEST(SplitGeometry, SourceFields) {
  PF_LayerDef world{};
  world.width = 30;
  world.height = 20;
  // On each axis the extent is the smaller of the world's size and the rectangle's span. In the
  // first case the spans are 45 - 5 = 40 and 13 + 7 = 20, against a world of 30 x 20. A span of
  // 4000000000 wrapped to 32 bits would be -294967296 and would wrongly win over 30.
  struct Case {
    PF_LRect rect;
    IntPair extent;
  } cases[] = {
      {{5, -7, 45, 13}, {30, 20}},   // world narrower than the rectangle
      {{5, -7, 25, 3}, {20, 10}},    // rectangle smaller than the world
      {{10, 10, 0, 0}, {-10, -10}},  // inverted rectangle: nothing readable
      // Spans past the 32-bit range saturate instead of overflowing.
      {{-2000000000, -2000000000, 2000000000, 2000000000}, {30, 20}},
      {{2000000000, 2000000000, -2000000000, -2000000000}, {INT32_MIN, INT32_MIN}},
  };
  for (const Case& t : cases) {
    const SplitInfo info = BuildPlanAt(SplitControls{}, &world, t.rect, 77, 66);
    // The plan keeps the world's address, not a copy, so the world must outlive the plan's use.
    EXPECT_EQ(info.source, &world);
    EXPECT_EQ(info.sourceOrigin.x, t.rect.left);
    EXPECT_EQ(info.sourceOrigin.y, t.rect.top);
    EXPECT_EQ(info.sourceExtent.x, t.extent.x);
    EXPECT_EQ(info.sourceExtent.y, t.extent.y);
    EXPECT_EQ(info.layerWidth, 77);
    EXPECT_EQ(info.layerHeight, 66);
  }
  // Calls BuildSplitInfo directly so that the plan can hold an outputOrigin beforehand, which the
  // call must not overwrite.
  SplitInfo none{};
  none.outputOrigin = {3, 4};
  BuildSplitInfo(ToRenderControls(SplitControls{}), nullptr, cases[0].rect, 77, 66, none);
  EXPECT_EQ(none.source, nullptr);
  EXPECT_EQ(none.sourceExtent.x, 0);
  EXPECT_EQ(none.sourceExtent.y, 0);
  EXPECT_EQ(none.outputOrigin.x, 3);  // left to the render command
  EXPECT_EQ(none.outputOrigin.y, 4);
}

}  // namespace
