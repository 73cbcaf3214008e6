// Test helper: the per-pixel result written as plainly as possible from the
// plan, every tap tiled and bounds-tested, every colour sum gathered, the
// hue mix always formed when it is on. The yardstick for the fast paths.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/split_info.h"

namespace plain {

// Colours are weighted by alpha and by tap weight, and stay so until Render divides them by the
// final alpha.
struct Sums {
  double r, g, b, a;
};

// Maps a layer coordinate into 0..n-1, or returns false when the tap adds nothing, leaving out
// unset. The n < 1 test must come before the modes, which divide by n or use n - 1.
inline bool Tile(int64_t c, int64_t n, A_long mode, int64_t& out) {
  if (c >= 0 && c < n) return out = c, true;
  if (n < 1) return false;
  if (mode == 4) return out = c < 0 ? 0 : n - 1, true;
  if (mode == 3) {
    // C++ remainders keep the sign of c, hence the added period. With n = 4, c = -1 gives m = 7
    // and then 0, and c = 4 gives m = 4 and then 3: the edge pixel appears twice.
    const int64_t m = ((c % (2 * n)) + 2 * n) % (2 * n);
    return out = m < n ? m : 2 * n - 1 - m, true;
  }
  if (mode == 2) return out = ((c % n) + n) % n, true;
  return false;
}

// NaN has to be caught before the cast, as every comparison with it is false and converting it to
// an integer is undefined. The limit also keeps ix + 1 far from overflow.
inline int64_t TapCoordinate(double floored) {
  const double limit = 1073741824.0;
  if (std::isnan(floored) || floored < -limit) return -1073741824;
  return floored > limit ? 1073741824 : static_cast<int64_t>(floored);
}

// Normalised alpha-weighted colour of one source pixel, by depth.
inline void Read(const PF_Pixel& p, double w, double& wa, double rgb[3]) {
  // Divides by 255, since a product with 1 / 255 could differ in the last bit. The 16-bit reader
  // may multiply, because 1 / 32768 is an exact power of two.
  wa = (w * p.alpha) / 255.0;
  rgb[0] = p.red / 255.0, rgb[1] = p.green / 255.0, rgb[2] = p.blue / 255.0;
}
inline void Read(const PF_Pixel16& p, double w, double& wa, double rgb[3]) {
  wa = (w * p.alpha) * (1.0 / 32768.0);
  rgb[0] = p.red * (1.0 / 32768.0), rgb[1] = p.green * (1.0 / 32768.0),
  rgb[2] = p.blue * (1.0 / 32768.0);
}
inline void Read(const PF_PixelFloat& p, double w, double& wa, double rgb[3]) {
  wa = w * p.alpha;
  rgb[0] = p.red, rgb[1] = p.green, rgb[2] = p.blue;
}

template <class Pixel>
void AddTap(const SplitInfo& s, int64_t col, int64_t row, double w, Sums& sum) {
  // Zero weights are skipped so that 0 times an infinite colour can't put a NaN in the sum. A NaN
  // weight fails this test and goes on into the sums.
  if (w <= 0.0) return;
  int64_t tc, tr;
  if (!Tile(col, s.layerWidth, s.tiling, tc) || !Tile(row, s.layerHeight, s.tiling, tr)) return;
  // Tiling works on the layer, of which the source world may hold only a part. With an origin at
  // column 3, layer column 2 gives u = -1 and adds nothing. A plan with a null source needs an
  // empty extent, as this bounds test is all that stands before the read.
  const int64_t u = tc - s.sourceOrigin.x, v = tr - s.sourceOrigin.y;
  if (u < 0 || u >= s.sourceExtent.x || v < 0 || v >= s.sourceExtent.y) return;
  Pixel p;
  std::memcpy(&p,
              reinterpret_cast<const char*>(s.source->data) + int64_t{s.source->rowbytes} * v +
                  u * int64_t{sizeof(Pixel)},
              sizeof p);
  double wa, rgb[3];
  Read(p, w, wa, rgb);
  sum.r = sum.r + wa * rgb[0];
  sum.g = sum.g + wa * rgb[1];
  sum.b = sum.b + wa * rgb[2];
  sum.a = sum.a + wa;
}

// Rounds half up: 0.5 at 8 bits is 127.5 + 0.5 = 128. Values above 1 store as full.
template <class C>
C StoreInteger(double v, double full) {
  if (std::isnan(v) || v < 0) return 0;
  return static_cast<C>(std::trunc(std::min(v, 1.0) * full + 0.5));
}

inline void Store(double a, const double c[3], PF_Pixel& o) {
  o = {StoreInteger<A_u_char>(a, 255), StoreInteger<A_u_char>(c[0], 255),
       StoreInteger<A_u_char>(c[1], 255), StoreInteger<A_u_char>(c[2], 255)};
}
inline void Store(double a, const double c[3], PF_Pixel16& o) {
  o = {StoreInteger<A_u_short>(a, 32768), StoreInteger<A_u_short>(c[0], 32768),
       StoreInteger<A_u_short>(c[1], 32768), StoreInteger<A_u_short>(c[2], 32768)};
}
inline void Store(double a, const double c[3], PF_PixelFloat& o) {
  o = {static_cast<float>(a), static_cast<float>(c[0]), static_cast<float>(c[1]),
       static_cast<float>(c[2])};
}

// Output pixel (x, y) of the output world.
template <class Pixel>
Pixel Render(const SplitInfo& s, A_long x, A_long y) {
  // The sum is taken in 64 bits because the origin may lie at the 32-bit edge.
  const double X = static_cast<double>(int64_t{x} + s.outputOrigin.x) + 0.5;
  const double Y = static_cast<double>(int64_t{y} + s.outputOrigin.y) + 0.5;
  Sums sum[3] = {};
  for (int k = 0; k < 3; ++k) {
    const ChannelMap& m = s.channel[k];
    if (m.sameAs >= 0) {
      // sameAs must name an earlier channel, whose sum is already gathered.
      sum[k] = sum[m.sameAs];
      continue;
    }
    const double sx = ((m.m00 * X + m.m01 * Y) + m.tx) - 0.5;
    const double sy = ((m.m10 * X + m.m11 * Y) + m.ty) - 0.5;
    const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
    const int64_t ix = TapCoordinate(std::floor(sx)), iy = TapCoordinate(std::floor(sy));
    AddTap<Pixel>(s, ix, iy, (1.0 - fx) * (1.0 - fy), sum[k]);
    AddTap<Pixel>(s, ix + 1, iy, fx * (1.0 - fy), sum[k]);
    AddTap<Pixel>(s, ix, iy + 1, (1.0 - fx) * fy, sum[k]);
    AddTap<Pixel>(s, ix + 1, iy + 1, fx * fy, sum[k]);
  }
  // The argument order matters for NaN: std::max returns its first argument when either one is
  // NaN, so a NaN in sum[2].a always reaches A, while one in sum[0].a alone is lost.
  const double A = std::max(sum[2].a, std::max(sum[1].a, sum[0].a));
  double rgb[3] = {0, 0, 0};
  double alpha = 0;
  // Written as a negation so that a NaN alpha takes the branch and spreads to the colours instead
  // of turning into transparent black.
  if (!(A <= 1e-9)) {
    double v[3][3];
    for (int k = 0; k < 3; ++k) {
      const double own[3] = {sum[k].r, sum[k].g, sum[k].b};
      for (int j = 0; j < 3; ++j) v[k][j] = s.negative ? sum[k].a - own[j] : own[j];
    }
    for (int i = 0; i < 3; ++i) {
      double value = v[i][i];
      // Skipping the mix is not just faster: its zero entries times an infinite colour would give
      // NaN.
      if (!s.hueIdentity) {
        double part[3];
        for (int k = 0; k < 3; ++k) {
          // Entry 9 * k + 3 * i + j is the share of colour j in sample k that goes to output
          // colour i.
          const double* row = &s.hueMix[9 * k + 3 * i];
          part[k] = (v[k][0] * row[0] + v[k][1] * row[1]) + v[k][2] * row[2];
        }
        value = (part[0] + part[1]) + part[2];
      }
      // Undoes the complement taken above, but against the final alpha. A channel whose sample is
      // empty has value 0, so with A = 1 it comes out as 1, where Add gives 0.
      if (s.negative) value = A - value;
      rgb[i] = value / A;
    }
    alpha = A;
  }
  Pixel out;
  Store(alpha, rgb, out);
  return out;
}

}  // namespace plain
