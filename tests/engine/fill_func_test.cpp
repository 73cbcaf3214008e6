// FillFunc: sampling through the maps with tiling, and compositing into the
// output pixel, at the three depths.
#include "engine/reference/fill_func.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/channel_compositor.h"
#include "engine/channel_sampler.h"
#include "same_bits.h"
#include "sampling_plan.h"
#include "split_controls.h"
#include "test_world.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

PF_PixelFloat Argb(float a, float r, float g, float b) { return PF_PixelFloat{a, r, g, b}; }

// The flag has to agree with the pixel type of the world behind info, since the template argument
// alone decides how the source is read. The sample starts zeroed, so a point that gathers nothing
// compares as 0.
ChannelSample Sample(const SplitInfo& info, const ChannelMap& map, double X, double Y,
                     bool sixteen = false) {
  ChannelSample s{};
  if (sixteen) {
    SampleChannel<PF_Pixel16>(info, map, X, Y, s);
  } else {
    SampleChannel<PF_PixelFloat>(info, map, X, Y, s);
  }
  return s;
}

TEST(Sampler, IdentityReadsOnePixelNormalised) {
  TestWorld<PF_Pixel> world(3, 2);
  world.Fill({255, 9, 9, 9});
  world.At(1, 1) = {255, 255, 0, 128};
  const SplitInfo info = SamplingPlan(world.def());
  ChannelSample s{};
  // Pixel centres lie at half coordinates, so (1.5, 1.5) is the middle of pixel (1, 1) and the
  // neighbouring 9s must not leak in.
  SampleChannel<PF_Pixel>(info, info.channel[0], 1.5, 1.5, s);
  EXPECT_EQ(s.alpha, 1.0);
  EXPECT_EQ(s.red, 1.0);
  EXPECT_EQ(s.green, 0.0);
  EXPECT_EQ(s.blue, 128 / 255.0);
  const PF_Pixel out = FillOne<PF_Pixel>(info, 1, 1);
  EXPECT_TRUE(SameBits(out, PF_Pixel{255, 255, 0, 128}));
}

TEST(Sampler, SixteenBitIsUnclampedAtFull32768) {
  TestWorld<PF_Pixel16> world(1, 1);
  // Full scale at this depth is 32768, not 65535, so red 65535 reads as 65535 / 32768, about
  // 1.99997, and must come through without a clamp. Green 16384 is exactly one half.
  world.At(0, 0) = {32768, 65535, 16384, 0};
  const SplitInfo info = SamplingPlan(world.def());
  const ChannelSample s = Sample(info, info.channel[0], 0.5, 0.5, true);
  EXPECT_EQ(s.alpha, 1.0);
  EXPECT_EQ(s.red, 65535 * 0x1p-15);
  EXPECT_EQ(s.green, 0.5);
  EXPECT_EQ(s.blue, 0.0);
}

TEST(Sampler, HalfPixelShiftBlendsNeighboursEvenly) {
  TestWorld<PF_PixelFloat> world(3, 1);
  world.At(0, 0) = Argb(1.0f, 0.25f, 0.5f, 1.0f);
  world.At(1, 0) = Argb(0.5f, 0.75f, 0.0f, 1.0f);
  world.At(2, 0) = Argb(0.0f, 1.0f, 1.0f, 1.0f);
  const SplitInfo info = SamplingPlan(world.def());
  // The shift moves the point to x = 1.0, the border between columns 0 and 1, so both get weight
  // 0.5.
  const ChannelSample s = Sample(info, IdentityMap(0.5), 0.5, 0.5);
  EXPECT_EQ(s.alpha, 0.5 * 1.0 + 0.5 * 0.5);
  // Colour is summed already multiplied by its pixel's alpha. Column 0 gives 0.5 * 1.0 * 0.25 =
  // 0.125 and column 1 gives 0.5 * 0.5 * 0.75 = 0.1875, together 0.3125.
  EXPECT_EQ(s.red, 0.5 * 0.25 + 0.25 * 0.75);
  EXPECT_EQ(s.green, 0.5 * 0.5);
  EXPECT_EQ(s.blue, 0.5 + 0.25);
  // A source pixel of alpha 0 adds nothing, whatever its colour.
  const ChannelSample t = Sample(info, IdentityMap(0.5), 1.5, 0.5);
  EXPECT_EQ(t.alpha, 0.25);
  EXPECT_EQ(t.red, 0.25 * 0.75);
}

// tx -0.25 at column 0: a tap at column -1 (weight 0.25), one at column 0 (0.75).
struct LeftEdgeCase {
  const char* name;
  A_long tiling;
  // Expected sums over both taps, with red multiplied by alpha as the sampler returns it.
  double alpha, red;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LeftEdgeCase. Failure messages then show the case name instead of raw bytes.
void PrintTo(const LeftEdgeCase& c, std::ostream* os) { *os << c.name; }

class LeftEdge : public testing::TestWithParam<LeftEdgeCase> {};

// The end columns differ in both alpha and red, so the result tells which one the outside tap
// read. Column 3 would add alpha 0.25 and no red, column 0 would add 0.125 to both, and a dropped
// tap adds nothing.
TEST_P(LeftEdge, OutsideTapFollowsTheTilingMode) {
  const LeftEdgeCase& t = GetParam();
  TestWorld<PF_PixelFloat> world(4, 1);
  world.Fill(Argb(1.0f, 0.5f, 0.5f, 0.5f));
  world.At(0, 0) = Argb(0.5f, 1.0f, 0.0f, 0.0f);
  world.At(3, 0) = Argb(1.0f, 0.0f, 0.0f, 1.0f);
  const SplitInfo info = SamplingPlan(world.def(), t.tiling);
  const ChannelSample s = Sample(info, IdentityMap(-0.25), 0.5, 0.5);
  EXPECT_EQ(s.alpha, t.alpha);
  EXPECT_EQ(s.red, t.red);
}

// Column 0 gives 0.375 to alpha and to red in every mode. Repeat wraps column -1 to column 3, for
// alpha 0.625 and red 0.375. Mirror and Slide both land on column 0 here, for 0.5 and 0.5. An
// unknown mode number behaves like Off. The names become test name suffixes, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, LeftEdge,
    testing::Values(LeftEdgeCase{"Off", 1, 0.75 * 0.5, 0.75 * 0.5},
                    LeftEdgeCase{"Repeat", 2, 0.25 + 0.75 * 0.5, 0.75 * 0.5},
                    LeftEdgeCase{"Mirror", 3, 0.25 * 0.5 + 0.75 * 0.5, 0.25 * 0.5 + 0.75 * 0.5},
                    LeftEdgeCase{"Slide", 4, 0.25 * 0.5 + 0.75 * 0.5, 0.25 * 0.5 + 0.75 * 0.5},
                    LeftEdgeCase{"Unknown", 7, 0.75 * 0.5, 0.75 * 0.5}),
    [](const testing::TestParamInfo<LeftEdgeCase>& info) { return info.param.name; });

TEST(Sampler, EmptyLayerContributesNothingInAnyMode) {
  TestWorld<PF_PixelFloat> world(2, 2);
  world.Fill(Argb(1.0f, 1.0f, 1.0f, 1.0f));
  // Runs one step past both ends of the modes 1 to 4, so unknown numbers meet the empty layer too.
  for (A_long tiling = 0; tiling <= 5; ++tiling) {
    SplitInfo info = SamplingPlan(world.def(), tiling);
    // Set after the plan is built, so the sampler itself has to cope with a width of 0. There is
    // no column to wrap to, and an integer remainder by this width would be undefined.
    info.layerWidth = 0;
    const ChannelSample s = Sample(info, IdentityMap(0.3, 0.1), 0.5, 0.5);
    EXPECT_EQ(s.alpha, 0.0) << tiling;
  }
}

// The source world holds only part of the layer: columns 2 to 4, rows 1 to 2.
TEST(Sampler, TapsOutsideTheSourceExtentAreDropped) {
  TestWorld<PF_PixelFloat> world(3, 2);
  world.Fill(Argb(1.0f, 0.25f, 0.25f, 0.25f));
  world.At(0, 0) = Argb(1.0f, 1.0f, 0.0f, 0.0f);  // layer (2, 1)
  SplitInfo info = SamplingPlan(world.def(), 2);
  info.layerWidth = 8;
  info.layerHeight = 4;
  // The layer position of world pixel (0, 0). Tiling works on the 8 by 4 layer first, and only
  // then is the origin subtracted to find the world pixel: column 10 repeats to 2 and row 9 to 1,
  // which is world (0, 0).
  info.sourceOrigin = {2, 1};
  struct Case {
    double X, Y, alpha, red;
  } cases[] = {
      {2.5, 1.5, 1.0, 1.0},   // layer (2, 1) is world (0, 0)
      {1.5, 1.5, 0.0, 0.0},   // left of the world, inside the layer
      {2.5, 0.5, 0.0, 0.0},   // above the world
      {5.5, 1.5, 0.0, 0.0},   // right of the world
      {10.5, 9.5, 1.0, 1.0},  // repeated into (2, 1)
      {2.0, 1.5, 0.5, 0.5},   // half of the tap falls left of the world
  };
  for (const Case& t : cases) {
    const ChannelSample s = Sample(info, IdentityMap(), t.X, t.Y);
    EXPECT_EQ(s.alpha, t.alpha) << t.X << ", " << t.Y;
    EXPECT_EQ(s.red, t.red) << t.X << ", " << t.Y;
  }
  // A narrower extent hides world columns that exist.
  info.sourceExtent = {1, 2};
  // Layer column 3 is world column 1, which exists in memory but lies outside an extent one column
  // wide.
  EXPECT_EQ(Sample(info, IdentityMap(), 3.5, 1.5).alpha, 0.0);
}

// A zero-weight tap is never read: an exactly aligned point next to
// infinities and NaN is not disturbed by them.
TEST(Sampler, ZeroWeightNeighboursAreNeverRead) {
  TestWorld<PF_PixelFloat> world(2, 2);
  world.At(0, 0) = Argb(1.0f, 0.5f, 0.25f, 2.0f);
  // Zero times infinity or NaN is NaN, so multiplying these neighbours by a weight of 0 would
  // still spoil the sum. The tap has to be skipped before its pixel is used.
  world.At(1, 0) = Argb(INFINITY, INFINITY, NAN, -INFINITY);
  world.At(0, 1) = Argb(NAN, NAN, NAN, NAN);
  world.At(1, 1) = Argb(INFINITY, NAN, NAN, NAN);
  const SplitInfo info = SamplingPlan(world.def());
  const PF_PixelFloat out = FillOne<PF_PixelFloat>(info, 0, 0);
  EXPECT_TRUE(SameBits(out, Argb(1.0f, 0.5f, 0.25f, 2.0f)));
}

TEST(FillFunc, FloatKeepsValuesOutsideZeroToOne) {
  TestWorld<PF_PixelFloat> world(1, 1);
  world.At(0, 0) = Argb(1.0f, 4.0f, -0.5f, 1.5f);
  const SplitInfo info = SamplingPlan(world.def());
  EXPECT_TRUE(SameBits(FillOne<PF_PixelFloat>(info, 0, 0), Argb(1.0f, 4.0f, -0.5f, 1.5f)));
  // Half alpha adds half of its weighted colour; un-premultiplying restores it.
  world.At(0, 0) = Argb(0.5f, 4.0f, -0.5f, 1.5f);
  EXPECT_TRUE(SameBits(FillOne<PF_PixelFloat>(info, 0, 0), Argb(0.5f, 4.0f, -0.5f, 1.5f)));
  // Alpha above 1 is kept in float, saturated in the integer depths.
  world.At(0, 0) = Argb(3.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(FillOne<PF_PixelFloat>(info, 0, 0).alpha, 3.0f);
}

TEST(FillFunc, SixteenBitAlphaAboveFullSaturates) {
  TestWorld<PF_Pixel16> world(1, 1);
  // Alpha and red both read as about 1.99997 and are held to 32768 on output. Green 32768 is
  // exactly 1.0, and dividing its premultiplied value by the same alpha brings it back unchanged.
  world.At(0, 0) = {65535, 65535, 32768, 0};
  const SplitInfo info = SamplingPlan(world.def());
  EXPECT_TRUE(SameBits(FillOne<PF_Pixel16>(info, 0, 0), PF_Pixel16{32768, 32768, 32768, 0}));
}

TEST(FillFunc, NullRefconLeavesThePixel) {
  // Input and output start with different values, so copying the input across would fail the check
  // just as clearing the output would.
  PF_Pixel in{1, 2, 3, 4}, out{5, 6, 7, 8};
  EXPECT_EQ(FillFunc<PF_Pixel>(nullptr, 0, 0, &in, &out), 0);
  EXPECT_TRUE(SameBits(out, PF_Pixel{5, 6, 7, 8}));
  PF_Pixel16 in16{}, out16{1, 2, 3, 4};
  EXPECT_EQ(FillFunc<PF_Pixel16>(nullptr, 0, 0, &in16, &out16), 0);
  EXPECT_TRUE(SameBits(out16, PF_Pixel16{1, 2, 3, 4}));
  PF_PixelFloat inF{}, outF{1, 2, 3, 4};
  EXPECT_EQ(FillFunc<PF_PixelFloat>(nullptr, 0, 0, &inF, &outF), 0);
  EXPECT_TRUE(SameBits(outF, PF_PixelFloat{1, 2, 3, 4}));
}

// No source world: every pixel fully transparent, in every tiling mode.
TEST(FillFunc, NullSourceGivesTransparentBlack) {
  for (A_long tiling = 1; tiling <= 4; ++tiling) {
    SplitControls c;
    c.tiling = tiling;
    const SplitInfo info = BuildPlan(c, nullptr, 16, 16);
    // The positions mix points inside the 16 by 16 layer with points left of it and below it.
    for (A_long y : {0, 7, 20}) {
      for (A_long x : {-3, 0, 9}) {
        EXPECT_TRUE(SameBits(FillOne<PF_Pixel>(info, x, y), PF_Pixel{0, 0, 0, 0}));
        EXPECT_TRUE(SameBits(FillOne<PF_Pixel16>(info, x, y), PF_Pixel16{0, 0, 0, 0}));
        EXPECT_TRUE(SameBits(FillOne<PF_PixelFloat>(info, x, y), Argb(0, 0, 0, 0)));
      }
    }
  }
}

TEST(FillFunc, OutputOriginShiftsThePixelPosition) {
  TestWorld<PF_Pixel> world(4, 4);
  world.Fill({255, 0, 0, 0});
  world.At(3, 2) = {255, 10, 20, 30};
  SplitInfo info = SamplingPlan(world.def());
  // The origin is added to the output position: (1, 1) becomes (3, 2), the one pixel that is not
  // black.
  info.outputOrigin = {2, 1};
  EXPECT_TRUE(SameBits(FillOne<PF_Pixel>(info, 1, 1), PF_Pixel{255, 10, 20, 30}));
}

TEST(FillFunc, OutputOriginNearTheLimitDoesNotOverflow) {
  TestWorld<PF_Pixel> world(2, 2);
  world.Fill({255, 40, 50, 60});
  SplitInfo info = SamplingPlan(world.def(), 2);
  // INT32_MAX + 2 does not fit in 32 bits, and signed overflow is undefined, so the sum needs a
  // wider type. A double still holds the pixel centre 2^31 + 1.5 exactly.
  info.outputOrigin = {INT32_MAX, INT32_MAX};
  // 2^31 + 1 lands on column 1 of a period-2 layer: repeated, not wrapped.
  EXPECT_TRUE(SameBits(FillOne<PF_Pixel>(info, 2, 0), PF_Pixel{255, 40, 50, 60}));
}

// Channel 2 copies channel 0's sample: its own map is not even evaluated.
TEST(FillFunc, SharedSampleIsBitIdentical) {
  TestWorld<PF_PixelFloat> world(4, 4);
  for (A_long y = 0; y < 4; ++y)
    for (A_long x = 0; x < 4; ++x) world.At(x, y) = Argb(0.3f + 0.1f * x, 0.7f, 0.1f * y, 0.9f);
  SplitControls c;
  // Channels 0 and 2 get equal weights, which is what lets the plan mark channel 2 as a copy of
  // channel 0. Channel 1 differs and keeps its own map.
  c.weights[0] = 40;
  c.weights[1] = -70;
  c.weights[2] = 40;
  c.rotation = 13 << 16;
  c.hueShift = 50 << 16;
  c.anchorX = c.anchorY = 2 << 16;
  SplitInfo shared = BuildPlan(c, world.def(), 4, 4);
  // The rest of the test rests on this sharing, so it stops here if the plan did not set it up.
  ASSERT_EQ(shared.channel[2].sameAs, 0);
  // The copy must be taken before the NaNs go in below. It keeps a valid map for channel 2, and
  // sameAs -1 makes it sample through that map, while any use of the map in shared would turn the
  // sample into NaN.
  SplitInfo sampledTwice = shared;
  sampledTwice.channel[2].sameAs = -1;
  shared.channel[2].m00 = shared.channel[2].tx = kNaN;
  for (A_long y = -1; y < 5; ++y) {
    for (A_long x = -1; x < 5; ++x) {
      EXPECT_TRUE(SameBits(FillOne<PF_PixelFloat>(shared, x, y),
                           FillOne<PF_PixelFloat>(sampledTwice, x, y)));
    }
  }
}

// Only the red channel covers the pixel: an opaque red of 0.6.
TEST(Compositor, AddAndNegativeAddWithOnlyRedCovering) {
  TestWorld<PF_PixelFloat> world(1, 1);
  world.At(0, 0) = Argb(1.0f, 0.6f, 0.0f, 0.0f);
  SplitInfo info = SamplingPlan(world.def());
  info.channel[1] = IdentityMap(50.0);  // far outside, tiling Off
  info.channel[2] = IdentityMap(-50.0);
  EXPECT_TRUE(SameBits(FillOne<PF_PixelFloat>(info, 0, 0), Argb(1.0f, 0.6f, 0.0f, 0.0f)));
  // With negative set, a component whose channel does not cover the pixel comes out as 1 instead
  // of 0. Alpha and the covered red stay as they were.
  info.negative = true;
  EXPECT_TRUE(SameBits(FillOne<PF_PixelFloat>(info, 0, 0), Argb(1.0f, 0.6f, 1.0f, 1.0f)));
  // Equal alphas: both methods agree.
  info.channel[1] = IdentityMap();
  info.channel[2] = IdentityMap();
  EXPECT_TRUE(SameBits(FillOne<PF_PixelFloat>(info, 0, 0), Argb(1.0f, 0.6f, 0.0f, 0.0f)));
}

// At 120 degrees the red split channel carries the picture's green.
TEST(Compositor, HueShiftMovesComponentsBetweenChannels) {
  TestWorld<PF_PixelFloat> world(1, 1);
  world.At(0, 0) = Argb(1.0f, 0.2f, 0.7f, 0.4f);
  SplitControls c = NeutralControls();
  // Angles are 16.16 fixed point, so 120 << 16 is 120 degrees.
  c.hueShift = 120 << 16;
  // Tiling must be off, or the shifts of 50 and -50 below would wrap back onto the single pixel
  // and the other two channels would cover it again.
  c.tiling = 1;
  SplitInfo info = BuildPlan(c, world.def(), 1, 1);
  ASSERT_FALSE(info.hueIdentity);
  info.channel[1] = IdentityMap(50.0);
  info.channel[2] = IdentityMap(-50.0);
  const PF_PixelFloat out = FillOne<PF_PixelFloat>(info, 0, 0);
  EXPECT_EQ(out.alpha, 1.0f);
  EXPECT_NEAR(out.red, 0.0, 1e-6);
  EXPECT_NEAR(out.green, 0.7, 1e-6);
  EXPECT_NEAR(out.blue, 0.0, 1e-6);
  // Unsplit, the turned axes recombine into the picture itself.
  info.channel[1] = info.channel[2] = info.channel[0];
  const PF_PixelFloat whole = FillOne<PF_PixelFloat>(info, 0, 0);
  EXPECT_NEAR(whole.red, 0.2, 1e-6);
  EXPECT_NEAR(whole.green, 0.7, 1e-6);
  EXPECT_NEAR(whole.blue, 0.4, 1e-6);
}

// ChannelSample holds its colour first and alpha last, while the PF pixel types begin with alpha.
// Keep this in mind when reading the brace lists in the tests below.
ChannelSample Premultiplied(double alpha, double r, double g, double b) {
  return ChannelSample{alpha * r, alpha * g, alpha * b, alpha};
}

TEST(Compositor, EmptyPixelThreshold) {
  SplitInfo info = SamplingPlan(nullptr);
  const ChannelSample none{};
  // Both faint samples have a true red of 0.5 once divided by alpha, so only the alpha tells them
  // apart: 1e-9 still counts as empty, 2e-9 does not.
  const ChannelSample faint1{5e-10, 0, 0, 1e-9};
  const ChannelSample faint2{1e-9, 0, 0, 2e-9};
  {
    const ChannelSample samples[3] = {faint1, none, none};
    PF_PixelFloat out{9, 9, 9, 9};
    CompositePixel(info, samples, out);
    EXPECT_TRUE(SameBits(out, Argb(0, 0, 0, 0)));
  }
  const ChannelSample samples[3] = {faint2, none, none};
  PF_Pixel out8{9, 9, 9, 9};
  CompositePixel(info, samples, out8);
  // Red is 1e-9 / 2e-9 = 0.5, and 127.5 rounds to 128. Alpha 2e-9 rounds to 0 at this depth, so
  // colour is stored even where the stored alpha is 0.
  EXPECT_TRUE(SameBits(out8, PF_Pixel{0, 128, 0, 0}));
  PF_PixelFloat outF{};
  CompositePixel(info, samples, outF);
  // The output alpha is the largest of the three sample alphas, not their average: two empty
  // channels do not thin it.
  EXPECT_EQ(outF.alpha, static_cast<float>(2e-9));
  EXPECT_EQ(outF.red, 0.5f);
}

struct StoreCase {
  double value;
  A_u_char eight;
  A_u_short sixteen;
};

// Colour r of an opaque pixel, stored at 8 and 16 bits.
TEST(Compositor, IntegerRoundingAndSaturation) {
  // Values are scaled by 255 or 32768 and halves round up: 0.5 gives 127.5 and so 128, and 1.0 /
  // 510 gives 0.5 and so 1. Just below a half, 0.00195 * 255 = 0.497 gives 0, while 0.00195 *
  // 32768 = 63.9 gives 64. Infinities go to the nearer end of the range and NaN to 0.
  const StoreCase cases[] = {
      {0.5, 128, 16384}, {0.99, 252, 32440}, {1.0, 255, 32768},   {1.5, 255, 32768},
      {-0.1, 0, 0},      {0.0, 0, 0},        {1.0 / 510, 1, 64},  {kInf, 255, 32768},
      {-kInf, 0, 0},     {kNaN, 0, 0},       {0.5 / 32768, 0, 1}, {0.00195, 0, 64},
  };
  SplitInfo info = SamplingPlan(nullptr);
  for (const StoreCase& t : cases) {
    const ChannelSample samples[3] = {Premultiplied(1.0, t.value, 0, 0), {}, {}};
    PF_Pixel out8{};
    PF_Pixel16 out16{};
    CompositePixel(info, samples, out8);
    CompositePixel(info, samples, out16);
    if (std::isnan(t.value) || std::isinf(t.value)) {
      // Products with infinity or NaN: colour alone decides.
      EXPECT_EQ(out8.red, t.eight) << t.value;
      EXPECT_EQ(out16.red, t.sixteen) << t.value;
    } else {
      EXPECT_TRUE(SameBits(out8, PF_Pixel{255, t.eight, 0, 0})) << t.value;
      EXPECT_TRUE(SameBits(out16, PF_Pixel16{32768, t.sixteen, 0, 0})) << t.value;
    }
  }
}

// A NaN (corrupt float source, NaN map) stores 0 at the integer depths
// rather than an undefined conversion; float keeps it.
TEST(Compositor, NanStoresZeroAtIntegerDepths) {
  SplitInfo info = SamplingPlan(nullptr);
  const ChannelSample opaqueWhite = Premultiplied(1.0, 1.0, 1.0, 1.0);
  // Comparisons with NaN are false, so a plain maximum could keep the opaque channel's alpha of 1
  // and lose the NaN that comes after it. The NaN has to reach the output alpha, and then the
  // whole integer pixel is 0.
  const ChannelSample nanAlpha[3] = {opaqueWhite, {}, {kNaN, kNaN, kNaN, kNaN}};
  PF_Pixel out8{9, 9, 9, 9};
  PF_Pixel16 out16{9, 9, 9, 9};
  PF_PixelFloat outF{};
  CompositePixel(info, nanAlpha, out8);
  CompositePixel(info, nanAlpha, out16);
  CompositePixel(info, nanAlpha, outF);
  EXPECT_TRUE(SameBits(out8, PF_Pixel{0, 0, 0, 0}));
  EXPECT_TRUE(SameBits(out16, PF_Pixel16{0, 0, 0, 0}));
  EXPECT_TRUE(std::isnan(outF.alpha));
  EXPECT_TRUE(std::isnan(outF.red));

  // Here only red is NaN, so alpha stays full. The white green and blue of this sample do not
  // show, because without a hue shift channel 0 supplies red alone.
  const ChannelSample nanRed[3] = {{kNaN, 1.0, 1.0, 1.0}, {}, {}};
  CompositePixel(info, nanRed, out8);
  CompositePixel(info, nanRed, out16);
  EXPECT_TRUE(SameBits(out8, PF_Pixel{255, 0, 0, 0}));
  EXPECT_TRUE(SameBits(out16, PF_Pixel16{32768, 0, 0, 0}));
}

TEST(Compositor, HueMixBeyondRangeClampsOnlyIntegerDepths) {
  SplitInfo info = SamplingPlan(nullptr);
  info.hueIdentity = false;
  std::memset(info.hueMix, 0, sizeof info.hueMix);
  // The mix is a flat table of three 3 by 3 blocks, indexed as 9 * channel + 3 * output component
  // + input component. So 9 + 3 takes channel 1's red into output green, and 18 + 8 takes channel
  // 2's blue into output blue.
  info.hueMix[0] = 1.5;       // red of red into red
  info.hueMix[9 + 3] = -2.0;  // red of green into green
  info.hueMix[18 + 8] = 1.0;
  const ChannelSample s = Premultiplied(1.0, 1.0, 0.5, 0.25);
  const ChannelSample samples[3] = {s, s, s};
  PF_PixelFloat outF{};
  PF_Pixel out8{};
  CompositePixel(info, samples, outF);
  CompositePixel(info, samples, out8);
  EXPECT_TRUE(SameBits(outF, Argb(1.0f, 1.5f, -2.0f, 0.25f)));
  // Red 1.5 is held to 255, green -2 to 0, and blue 0.25 * 255 = 63.75 rounds to 64.
  EXPECT_TRUE(SameBits(out8, PF_Pixel{255, 255, 0, 64}));
}

template <class Pixel>
void ExpectSameOutputWhateverTheLayout() {
  const A_long w = 5, h = 4;
  TestWorld<Pixel> plain(w, h), padded(w, h, 24), bottomUp(w, h, 8, true);
  for (A_long y = 0; y < h; ++y) {
    for (A_long x = 0; x < w; ++x) {
      Pixel p{};
      // The largest value, 100 + 30 * 4 = 220, still fits in 8 bits, so one formula serves the
      // three pixel types.
      p.alpha = static_cast<decltype(p.alpha)>(100 + 30 * x);
      // With x below 10, 10 * y + x differs for each pixel, so a wrong row or column shows up in
      // red.
      p.red = static_cast<decltype(p.red)>(10 * y + x);
      p.green = static_cast<decltype(p.green)>(7 * x);
      p.blue = static_cast<decltype(p.blue)>(3 * y);
      plain.At(x, y) = padded.At(x, y) = bottomUp.At(x, y) = p;
    }
  }
  SplitControls c;
  c.distance = 1.3;
  c.rotation = 21 << 16;
  c.anchorX = c.anchorY = 2 << 16;
  // The three plans differ only in the source world they point at, so the outputs can be compared
  // bit for bit.
  const SplitInfo a = BuildPlan(c, plain.def(), w, h);
  const SplitInfo b = BuildPlan(c, padded.def(), w, h);
  const SplitInfo d = BuildPlan(c, bottomUp.def(), w, h);
  // Goes two pixels beyond the picture on each side, where a wrong row step would be most likely
  // to reach other memory.
  for (A_long y = -2; y < h + 2; ++y) {
    for (A_long x = -2; x < w + 2; ++x) {
      const Pixel expected = FillOne<Pixel>(a, x, y);
      EXPECT_TRUE(SameBits(expected, FillOne<Pixel>(b, x, y))) << x << ", " << y;
      EXPECT_TRUE(SameBits(expected, FillOne<Pixel>(d, x, y))) << x << ", " << y;
    }
  }
}

// The pixel sizes are 4, 8 and 16 bytes, so row stepping is tried with three different widths in
// bytes.
TEST(FillFunc, RowPaddingAndBottomUpWorldsReadTheSamePixels) {
  ExpectSameOutputWhateverTheLayout<PF_Pixel>();
  ExpectSameOutputWhateverTheLayout<PF_Pixel16>();
  ExpectSameOutputWhateverTheLayout<PF_PixelFloat>();
}

}  // namespace
