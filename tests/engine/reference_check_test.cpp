// An independent, plain re-implementation of the plan, written straight from
// the formulas, compared bit for bit with BuildSplitInfo; and FillFunc
// compared with the plain per-pixel reference, over ordinary and extreme
// parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/reference/fill_func.h"
#include "engine/split_info.h"
#include "plain_reference.h"
#include "same_bits.h"
#include "split_controls.h"
#include "test_world.h"

namespace {

namespace reference {

struct Map {
  double m00, m01, m10, m11, tx, ty;
  int sameAs;
};

// Holds just the fields that CompareWithReference checks against SplitInfo; mix has the same 9 * k
// + 3 * i + j layout as hueMix.
struct Plan {
  Map channel[3];
  double mix[27];
  bool identity;
  bool negative;
  int tiling;
};

// Two separate products, in this order: merging the constants could change the last bit, and the
// plans are compared by bits.
double Radians(int32_t fixedDegrees) {
  double value = static_cast<double>(fixedDegrees);
  value = value * (1.0 / 65536.0);
  return value * 0.017453292519943295;
}

// Builds, for each channel, the map from output pixel to source pixel, then the hue mix. The
// grouping of the sums and products is part of the result, so rearranging an expression can break
// the comparison even when the algebra is the same.
Plan MakePlan(const SplitControls& c) {
  Plan p{};
  const double dsx = static_cast<double>(c.downsampleX.num) /
                     static_cast<double>(c.downsampleX.den ? c.downsampleX.den : 1u);
  const double dsy = static_cast<double>(c.downsampleY.num) /
                     static_cast<double>(c.downsampleY.den ? c.downsampleY.den : 1u);
  // Takes the anchor to full-resolution pixels, where Distance is counted: 17 at a downsample of
  // 1/2 becomes 34. A downsample of 0 with anchor 0 gives 0 / 0, a NaN that runs on into the maps.
  const double ax = (c.anchorX * (1.0 / 65536.0)) / dsx;
  const double ay = (c.anchorY * (1.0 / 65536.0)) / dsy;
  const double dist = c.distance;
  const double sd = std::sin(Radians(c.direction));
  const double cd = std::cos(Radians(c.direction));
  double scale = c.scale / 100.0;
  if (scale < 0.01) scale = 0.01;
  const double rot = Radians(c.rotation);
  for (int k = 0; k < 3; ++k) {
    const double w = c.weights[k] / 100.0;
    // The weight is an exponent, so opposite weights give reciprocal scales: at 150 percent,
    // weight 100 gives 1.5, weight -100 gives 1 / 1.5 and weight 0 leaves the size alone.
    const double s = std::pow(scale, w);
    const double rho = rot * w;
    const double a = std::sin(rho) / s;
    const double cc = std::cos(rho) / s;
    const double d = w * dist;
    // Where the anchor lands on screen. Direction 0 has sine 0 and cosine 1, so it only lowers y,
    // which is up; direction 90 adds to x.
    const double cx = sd * d + ax;
    const double cy = ay - d * cd;
    Map& m = p.channel[k];
    m.m00 = cc;
    // The turn happens in full-resolution pixels, so the cross terms carry the ratio of the two
    // downsamples; for 1/2 and 1/3 that is 1.5.
    m.m01 = (dsx * a) / dsy;
    m.m10 = (dsy * -a) / dsx;
    m.m11 = cc;
    // Chosen so that the moved anchor maps back to the anchor itself. With distance 5, direction
    // 90, weight 100 and no turn or scale, tx is -5: each output pixel reads five to its left,
    // which moves the picture right.
    m.tx = (ax - (cx * cc + cy * a)) * dsx;
    m.ty = (ay - (cy * cc - cx * a)) * dsy;
    m.sameAs = -1;
    for (int j = 0; j < k && m.sameAs < 0; ++j) {
      const Map& e = p.channel[j];
      // Only a channel with its own sample can be named, so links never chain. NaN equals nothing,
      // so maps with a NaN are never shared.
      if (e.sameAs == -1 && e.m00 == m.m00 && e.m01 == m.m01 && e.m10 == m.m10 && e.m11 == m.m11 &&
          e.tx == m.tx && e.ty == m.ty)
        m.sameAs = j;
    }
  }
  // 23592960 is 360 << 16, so full turns drop out and count as no shift. The remainder keeps its
  // sign: -200 degrees stays -200.
  const int32_t h = c.hueShift % 23592960;
  p.identity = h == 0;
  const double theta = Radians(h);
  // A, B and C are the entries of a turn about the grey axis and add up to 1. At 0 degrees they
  // are 1, 0, 0; at 120 degrees A and B vanish and C is 1, a plain swap of the colours, up to
  // rounding.
  const double l = (1.0 - std::cos(theta)) / 3.0;
  const double A = std::cos(theta) + l;
  const double r = std::sin(theta) / 1.7320508075688772;
  const double B = l - r;
  const double C = r + l;
  // Each block of nine is one colour of the turned picture turned back again. The three blocks add
  // up to the identity, so when all channels sample the same place the original colour returns, up
  // to rounding.
  const double mix[27] = {A * A, A * C, A * B, C * A, C * C, C * B, B * A, B * C, B * B,
                          B * B, B * A, B * C, A * B, A * A, A * C, C * B, C * A, C * C,
                          C * C, C * B, C * A, B * C, B * B, B * A, A * C, A * B, A * A};
  std::memcpy(p.mix, mix, sizeof mix);
  p.negative = c.blendMethod == 2;
  p.tiling = c.tiling;
  return p;
}

}  // namespace reference

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The layer size drives tiling and sourceRect says which part of the layer has pixels; the two
// need not agree.
struct ReferenceCase {
  std::string name;
  SplitControls controls;
  PF_LRect sourceRect;  // the source world's place in the layer
  A_long layerWidth, layerHeight;
  IntPair outputOrigin;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReferenceCase> ReferenceCases() {
  std::vector<ReferenceCase> cases;
  {
    SplitControls c;  // Distance 100, Direction 90, Scale 100, weights 100/0/-100, Mirror
    c.anchorX = 20 << 16;
    c.anchorY = 15 << 16;
    c.distance = 3.25;
    cases.push_back({"Defaults", c, {0, 0, 40, 30}, 40, 30, {0, 0}});
  }
  {
    SplitControls c;
    c.distance = 7.5;
    c.direction = -1234567;
    c.rotation = 33 << 16;
    c.scale = 150.0;
    c.hueShift = 75 << 16;
    c.blendMethod = 2;
    c.tiling = 2;
    c.downsampleX = {1, 2};
    c.downsampleY = {1, 3};
    c.anchorX = 17 << 16;
    c.anchorY = 9 << 16;
    // The world covers columns 3 to 30 of a 36-wide layer and reaches beyond its top and bottom,
    // so repeated taps can land on layer columns without pixels.
    cases.push_back({"TurnedRepeatNegative", c, {3, -2, 31, 30}, 36, 26, {-6, 4}});
  }
  {
    SplitControls c;
    c.distance = -11.0;
    c.direction = 200 << 16;
    c.rotation = -95 * 65536;
    c.scale = 35.0;
    c.weights[0] = 250;
    c.weights[1] = -30;
    c.weights[2] = 77;
    c.hueShift = -200 * 65536;
    c.tiling = 4;
    c.anchorX = 12 << 16;
    c.anchorY = 40 << 16;
    // The layer is 30 wide but the world only 25, so a tap clamped to column 29 still finds no
    // pixel.
    cases.push_back({"SlideSpread", c, {0, 0, 25, 30}, 30, 30, {-8, -3}});
  }
  {
    SplitControls c;  // Green equals blue: a shared sample through a hue mix
    // Equal weights give equal maps, so blue must get sameAs 1 while red keeps its own sample.
    c.weights[1] = c.weights[2] = -60;
    c.rotation = 12 << 16;
    c.hueShift = 140 << 16;
    c.tiling = 3;
    cases.push_back({"SharedGreenBlue", c, {0, 0, 30, 20}, 30, 20, {-4, -4}});
  }
  {
    SplitControls c;  // Channel scale 1e-10: coordinates near 1e10
    c.scale = 1.0;
    c.weights[0] = 500;
    c.weights[1] = -500;
    // Weight 1000 makes the channel scale 0.01 to the power 10, or 1e-20. Coordinates then pass
    // the range of a 64-bit integer and depend on the clamp before the cast.
    c.weights[2] = 1000;
    c.rotation = 3 << 16;
    c.tiling = 2;
    cases.push_back({"TinyAndHugeScales", c, {0, 0, 20, 20}, 20, 20, {-2, -2}});
  }
  {
    SplitControls c;
    // Even weight 0 gives NaN here, so all three channels have NaN offsets and none is shared. The
    // integer depths store NaN as 0.
    c.distance = kNaN;
    c.tiling = 2;
    cases.push_back({"NanDistance", c, {0, 0, 12, 12}, 12, 12, {0, 0}});
  }
  {
    SplitControls c;
    c.distance = kInf;
    c.tiling = 3;
    cases.push_back({"InfiniteDistance", c, {0, 0, 12, 12}, 12, 12, {0, 0}});
  }
  {
    SplitControls c;  // downsample 0/1: anchor 0/0, maps NaN
    c.downsampleX = {0, 1};
    c.anchorX = 0;
    c.hueShift = 10 << 16;
    c.tiling = 4;
    cases.push_back({"ZeroDownsample", c, {0, 0, 12, 12}, 12, 12, {0, 0}});
  }
  {
    SplitControls c;  // Output origin at the 32-bit edge
    c.tiling = 2;
    c.rotation = 45 << 16;
    // Column 6 already lies past INT32_MAX, so adding the origin in 32 bits would overflow.
    cases.push_back({"OriginAtTheLimit", c, {0, 0, 16, 16}, 16, 16, {INT32_MAX - 5, INT32_MIN}});
  }
  return cases;
}

template <class Pixel>
void FillPattern(TestWorld<Pixel>& world, std::mt19937& random) {
  for (A_long y = 0; y < world.def()->height; ++y) {
    for (A_long x = 0; x < world.def()->width; ++x) {
      Pixel& p = world.At(x, y);
      if constexpr (sizeof(Pixel) == 16) {
        std::uniform_real_distribution<float> value(-0.25f, 1.5f);
        p = {value(random), value(random), value(random), value(random)};
        // Infinite and NaN colours and a huge alpha check that special values travel the same way
        // through both renderers, including where a tap is skipped.
        if (random() % 13 == 0) p.red = INFINITY;
        if (random() % 17 == 0) p.blue = -INFINITY;
        if (random() % 19 == 0) p.green = NAN;
        if (random() % 23 == 0) p.alpha = 1e30f;
      } else {
        // 16-bit values go up to 65535, beyond the 32768 that stands for 1.0, so the clamp on
        // storing is used as well.
        const unsigned top = sizeof(Pixel) == 8 ? 65535 : 255;
        std::uniform_int_distribution<unsigned> value(0, top);
        using C = decltype(p.alpha);
        p = {static_cast<C>(value(random)), static_cast<C>(value(random)),
             static_cast<C>(value(random)), static_cast<C>(value(random))};
        if (random() % 5 == 0) p.alpha = 0;
      }
    }
  }
}

// Stricter than SameDouble: a NaN matches only a NaN with the same bits. 0.0 and -0.0 differ,
// although the sameAs test in MakePlan treats them as equal.
bool SameDoubleBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Checks the plan first and the pixels second. The Pixel type selects the code under test; depth
// only sets the source's padding and labels failures.
template <class Pixel>
void CompareWithReference(const ReferenceCase& t, int depth) {
  const A_long worldW = t.sourceRect.right - t.sourceRect.left;
  const A_long worldH = t.sourceRect.bottom - t.sourceRect.top;
  TestWorld<Pixel> source(worldW, worldH, 8 * (depth == 32 ? 2 : 1), true);
  // A constant seed gives the same picture on every run, so a reported pixel can be found again.
  std::mt19937 random(12345);
  FillPattern(source, random);

  SplitInfo info = BuildPlanAt(t.controls, source.def(), t.sourceRect, t.layerWidth, t.layerHeight);
  // Set by hand because BuildPlanAt takes no output origin.
  info.outputOrigin = t.outputOrigin;

  const reference::Plan plan = reference::MakePlan(t.controls);
  for (int k = 0; k < 3; ++k) {
    const ChannelMap& m = info.channel[k];
    const reference::Map& r = plan.channel[k];
    EXPECT_TRUE(SameDoubleBits(m.m00, r.m00) && SameDoubleBits(m.m01, r.m01) &&
                SameDoubleBits(m.m10, r.m10) && SameDoubleBits(m.m11, r.m11) &&
                SameDoubleBits(m.tx, r.tx) && SameDoubleBits(m.ty, r.ty))
        << "channel " << k;
    EXPECT_EQ(m.sameAs, r.sameAs) << "channel " << k;
  }
  for (int n = 0; n < 27; ++n) EXPECT_TRUE(SameDoubleBits(info.hueMix[n], plan.mix[n])) << n;
  EXPECT_EQ(info.hueIdentity, plan.identity);
  EXPECT_EQ(info.negative, plan.negative);
  EXPECT_EQ(info.tiling, plan.tiling);

  // The plan is the formulas' to the bit (above), so the plain per-pixel
  // reference may read it.
  int mismatches = 0;
  // Goes 12 pixels beyond the layer size. With an origin of -6 and a width of 36, columns -6 to 41
  // are drawn, past both edges.
  for (A_long y = 0; y < t.layerHeight + 12; ++y) {
    for (A_long x = 0; x < t.layerWidth + 12; ++x) {
      Pixel in{}, out{};
      FillFunc<Pixel>(&info, x, y, &in, &out);
      // The count goes up only when the bits differ. Five pixels at most are reported one by one,
      // and the total is still checked at the end.
      if (!SameBits(out, plain::Render<Pixel>(info, x, y)) && ++mismatches <= 5) {
        ADD_FAILURE() << t.name << " depth " << depth << " pixel " << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

class ReferenceCheck : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceCheck, FillFuncMatchesBitForBit) {
  CompareWithReference<PF_Pixel>(GetParam(), 8);
  CompareWithReference<PF_Pixel16>(GetParam(), 16);
  CompareWithReference<PF_PixelFloat>(GetParam(), 32);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceCheck, testing::ValuesIn(ReferenceCases()),
                         [](const testing::TestParamInfo<ReferenceCase>& info) {
                           // The case name becomes part of the test name, so it must be unique and
                           // made of letters, digits or underscores.
                           return info.param.name;
                         });

}  // namespace
