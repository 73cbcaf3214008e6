// An independent, plain re-implementation of the plan and of the per-pixel
// work, written straight from the formulas, compared bit for bit with
// BuildSplitInfo and FillFunc over ordinary and extreme parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/fill_func.h"
#include "engine/split_info.h"
#include "split_controls.h"
#include "test_world.h"

namespace {

namespace reference {

struct Map {
  double m00, m01, m10, m11, tx, ty;
  int sameAs;
};

struct Plan {
  Map channel[3];
  double mix[27];
  bool identity;
  bool negative;
  int tiling;
};

double Radians(int32_t fixedDegrees) {
  double value = static_cast<double>(fixedDegrees);
  value = value * (1.0 / 65536.0);
  return value * 0.017453292519943295;
}

Plan MakePlan(const SplitControls& c) {
  Plan p{};
  const double dsx = static_cast<double>(c.downsampleX.num) /
                     static_cast<double>(c.downsampleX.den ? c.downsampleX.den : 1u);
  const double dsy = static_cast<double>(c.downsampleY.num) /
                     static_cast<double>(c.downsampleY.den ? c.downsampleY.den : 1u);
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
    const double s = std::pow(scale, w);
    const double rho = rot * w;
    const double a = std::sin(rho) / s;
    const double cc = std::cos(rho) / s;
    const double d = w * dist;
    const double cx = sd * d + ax;
    const double cy = ay - d * cd;
    Map& m = p.channel[k];
    m.m00 = cc;
    m.m01 = (dsx * a) / dsy;
    m.m10 = (dsy * -a) / dsx;
    m.m11 = cc;
    m.tx = (ax - (cx * cc + cy * a)) * dsx;
    m.ty = (ay - (cy * cc - cx * a)) * dsy;
    m.sameAs = -1;
    for (int j = 0; j < k && m.sameAs < 0; ++j) {
      const Map& e = p.channel[j];
      if (e.sameAs == -1 && e.m00 == m.m00 && e.m01 == m.m01 && e.m10 == m.m10 &&
          e.m11 == m.m11 && e.tx == m.tx && e.ty == m.ty)
        m.sameAs = j;
    }
  }
  const int32_t h = c.hueShift % 23592960;
  p.identity = h == 0;
  const double theta = Radians(h);
  const double l = (1.0 - std::cos(theta)) / 3.0;
  const double A = std::cos(theta) + l;
  const double r = std::sin(theta) / 1.7320508075688772;
  const double B = l - r;
  const double C = r + l;
  const double mix[27] = {A * A, A * C, A * B, C * A, C * C, C * B, B * A, B * C, B * B,
                          B * B, B * A, B * C, A * B, A * A, A * C, C * B, C * A, C * C,
                          C * C, C * B, C * A, B * C, B * B, B * A, A * C, A * B, A * A};
  std::memcpy(p.mix, mix, sizeof mix);
  p.negative = c.blend == 2;
  p.tiling = c.tiling;
  return p;
}

// Where the source world sits in the layer, and how much of it is readable.
struct Source {
  const PF_LayerDef* world;
  int depth;  // 8, 16 or 32
  long long originX, originY, extentW, extentH, layerW, layerH;
};

// false: the tap falls away.
bool Tile(long long c, long long n, int mode, long long& out) {
  if (c >= 0 && c < n) {
    out = c;
    return true;
  }
  if (n < 1) return false;
  if (mode == 4) {
    out = c < 0 ? 0 : n - 1;
  } else if (mode == 3) {
    const long long m = ((c % (2 * n)) + 2 * n) % (2 * n);
    out = m < n ? m : 2 * n - 1 - m;
  } else if (mode == 2) {
    out = ((c % n) + n) % n;
  } else {
    return false;
  }
  return true;
}

long long Clamped(double floored) {
  const double limit = 1073741824.0;
  if (std::isnan(floored)) return -1073741824LL;
  return static_cast<long long>(std::min(std::max(floored, -limit), limit));
}

struct Sums {
  double r, g, b, a;
};

void AddTap(const Source& src, int tiling, long long col, long long row, double weight, Sums& s) {
  if (weight <= 0.0) return;
  long long tc, tr;
  if (!Tile(col, src.layerW, tiling, tc) || !Tile(row, src.layerH, tiling, tr)) return;
  const long long u = tc - src.originX, v = tr - src.originY;
  if (u < 0 || u >= src.extentW || v < 0 || v >= src.extentH) return;
  const char* base = reinterpret_cast<const char*>(src.world->data);
  const long long stride = src.world->rowbytes;
  double A, R, G, B, wa;
  if (src.depth == 8) {
    PF_Pixel p;
    std::memcpy(&p, base + stride * v + u * 4, sizeof p);
    A = p.alpha;
    wa = (weight * A) / 255.0;
    R = p.red / 255.0;
    G = p.green / 255.0;
    B = p.blue / 255.0;
  } else if (src.depth == 16) {
    PF_Pixel16 p;
    std::memcpy(&p, base + stride * v + u * 8, sizeof p);
    A = p.alpha;
    wa = (weight * A) * (1.0 / 32768.0);
    R = p.red * (1.0 / 32768.0);
    G = p.green * (1.0 / 32768.0);
    B = p.blue * (1.0 / 32768.0);
  } else {
    PF_PixelFloat p;
    std::memcpy(&p, base + stride * v + u * 16, sizeof p);
    A = p.alpha;
    wa = weight * A;
    R = p.red;
    G = p.green;
    B = p.blue;
  }
  s.r = s.r + wa * R;
  s.g = s.g + wa * G;
  s.b = s.b + wa * B;
  s.a = s.a + wa;
}

// Alpha, red, green, blue as the output depth stores them.
template <class Component>
Component StoreInteger(double v, double full) {
  if (std::isnan(v) || v < 0) return 0;
  return static_cast<Component>(std::trunc(std::min(v, 1.0) * full + 0.5));
}

void Pixel(const Plan& p, const Source& src, long long px, long long py, int outDepth,
           void* out) {
  const double X = static_cast<double>(px) + 0.5;
  const double Y = static_cast<double>(py) + 0.5;
  Sums s[3] = {};
  for (int k = 0; k < 3; ++k) {
    const Map& m = p.channel[k];
    if (m.sameAs >= 0) {
      s[k] = s[m.sameAs];
      continue;
    }
    const double sx = ((m.m00 * X + m.m01 * Y) + m.tx) - 0.5;
    const double sy = ((m.m10 * X + m.m11 * Y) + m.ty) - 0.5;
    const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
    const long long ix = Clamped(std::floor(sx)), iy = Clamped(std::floor(sy));
    AddTap(src, p.tiling, ix, iy, (1.0 - fx) * (1.0 - fy), s[k]);
    AddTap(src, p.tiling, ix + 1, iy, fx * (1.0 - fy), s[k]);
    AddTap(src, p.tiling, ix, iy + 1, (1.0 - fx) * fy, s[k]);
    AddTap(src, p.tiling, ix + 1, iy + 1, fx * fy, s[k]);
  }
  const double A = std::max(s[2].a, std::max(s[1].a, s[0].a));
  double rgb[3] = {0, 0, 0};
  double alpha = 0;
  if (!(A <= 1e-9)) {  // a NaN alpha is not empty
    double v[3][3];
    for (int k = 0; k < 3; ++k) {
      const double own[3] = {s[k].r, s[k].g, s[k].b};
      for (int j = 0; j < 3; ++j) v[k][j] = p.negative ? s[k].a - own[j] : own[j];
    }
    for (int i = 0; i < 3; ++i) {
      double value;
      if (p.identity) {
        value = v[i][i];
      } else {
        double part[3];
        for (int k = 0; k < 3; ++k) {
          part[k] = (v[k][0] * p.mix[9 * k + 3 * i] + v[k][1] * p.mix[9 * k + 3 * i + 1]) +
                    v[k][2] * p.mix[9 * k + 3 * i + 2];
        }
        value = (part[0] + part[1]) + part[2];
      }
      if (p.negative) value = A - value;
      rgb[i] = value / A;
    }
    alpha = A;
  }
  if (outDepth == 32) {
    const PF_PixelFloat o{static_cast<float>(alpha), static_cast<float>(rgb[0]),
                          static_cast<float>(rgb[1]), static_cast<float>(rgb[2])};
    std::memcpy(out, &o, sizeof o);
  } else if (outDepth == 16) {
    const PF_Pixel16 o{StoreInteger<A_u_short>(alpha, 32768), StoreInteger<A_u_short>(rgb[0], 32768),
                       StoreInteger<A_u_short>(rgb[1], 32768), StoreInteger<A_u_short>(rgb[2], 32768)};
    std::memcpy(out, &o, sizeof o);
  } else {
    const PF_Pixel o{StoreInteger<A_u_char>(alpha, 255), StoreInteger<A_u_char>(rgb[0], 255),
                     StoreInteger<A_u_char>(rgb[1], 255), StoreInteger<A_u_char>(rgb[2], 255)};
    std::memcpy(out, &o, sizeof o);
  }
}

}  // namespace reference

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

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
    c.blend = 2;
    c.tiling = 2;
    c.downsampleX = {1, 2};
    c.downsampleY = {1, 3};
    c.anchorX = 17 << 16;
    c.anchorY = 9 << 16;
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
    cases.push_back({"SlideSpread", c, {0, 0, 25, 30}, 30, 30, {-8, -3}});
  }
  {
    SplitControls c;  // Green equals blue: a shared sample through a hue mix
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
    c.weights[2] = 1000;
    c.rotation = 3 << 16;
    c.tiling = 2;
    cases.push_back({"TinyAndHugeScales", c, {0, 0, 20, 20}, 20, 20, {-2, -2}});
  }
  {
    SplitControls c;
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
        if (random() % 13 == 0) p.red = INFINITY;
        if (random() % 17 == 0) p.blue = -INFINITY;
        if (random() % 19 == 0) p.green = NAN;
        if (random() % 23 == 0) p.alpha = 1e30f;
      } else {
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

bool SameDoubleBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Bit for bit, except that any NaN matches any NaN: which NaN an operation
// passes on depends on the operand order the compiler picks for a
// commutative product or sum, which no source order fixes.
template <class Pixel>
bool SameOutput(const Pixel& a, const Pixel& b) {
  if constexpr (sizeof(Pixel) == 16) {
    const float x[4] = {a.alpha, a.red, a.green, a.blue};
    const float y[4] = {b.alpha, b.red, b.green, b.blue};
    for (int i = 0; i < 4; ++i) {
      if (std::isnan(x[i]) && std::isnan(y[i])) continue;
      if (std::memcmp(&x[i], &y[i], sizeof(float)) != 0) return false;
    }
    return true;
  } else {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
}

template <class Pixel>
void CompareWithReference(const ReferenceCase& t, int depth) {
  const A_long worldW = t.sourceRect.right - t.sourceRect.left;
  const A_long worldH = t.sourceRect.bottom - t.sourceRect.top;
  TestWorld<Pixel> source(worldW, worldH, 8 * (depth == 32 ? 2 : 1), true);
  std::mt19937 random(12345);
  FillPattern(source, random);

  HostParams host(t.controls);
  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  BuildSplitInfo(&host.inData, host.list, source.def(), t.sourceRect, t.layerWidth,
                 t.layerHeight, info);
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

  const reference::Source src{source.def(),   depth,          t.sourceRect.left,
                              t.sourceRect.top, worldW,       worldH,
                              t.layerWidth,     t.layerHeight};
  int mismatches = 0;
  for (A_long y = 0; y < t.layerHeight + 12; ++y) {
    for (A_long x = 0; x < t.layerWidth + 12; ++x) {
      Pixel in{}, out{}, expected{};
      FillFunc<Pixel>(&info, x, y, &in, &out);
      reference::Pixel(plan, src, static_cast<long long>(x) + t.outputOrigin.x,
                       static_cast<long long>(y) + t.outputOrigin.y, depth, &expected);
      if (!SameOutput(out, expected) && ++mismatches <= 5) {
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
                           return info.param.name;
                         });

}  // namespace
