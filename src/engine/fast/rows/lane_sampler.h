// The lane sampler: neighbouring output pixels of one channel sampled side
// by side, 2 lanes in SSE2 registers or 4 in AVX ones. Each lane of a vector
// of doubles takes exactly the scalar road's operations, so each sample
// keeps its bits. One colour sum.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/channel_sample.h"
#include "engine/pixel_traits.h"
#include "engine/source_mapping.h"

// One channel's map along one output row, and the readable area's bounds,
// as SampleRun forms them.
struct AffineRow {
  double m00, m01Y, tx;
  double m10, m11Y, ty;
  double left, lastLeft, top, lastTop;
};

// kLanes doubles: 2 fill an SSE2 register, 4 an AVX one.
template <int kLanes>
struct LaneVectors;
template <>
struct LaneVectors<2> {
  using Doubles = double __attribute__((vector_size(16)));
};
template <>
struct LaneVectors<4> {
  using Doubles = double __attribute__((vector_size(32)));
};

template <int kComponent, class Pixel>
inline auto ColourOf(const Pixel& pixel) {
  static_assert(kComponent >= 0 && kComponent <= 2);
  if constexpr (kComponent == 0) return pixel.red;
  if constexpr (kComponent == 1) return pixel.green;
  if constexpr (kComponent == 2) return pixel.blue;
}

// Samples output pixels x .. x + kLanes - 1 (render pixels) into
// samples[0][k] .. samples[kLanes - 1][k] when all their taps lie in the readable
// area; otherwise returns false and leaves them alone. tapAt(column, row)
// is the source pixel there.
//
// At 8 and 16 bits every weight, weighted alpha and component is zero or
// more, so a tap of weight zero adds zero to sums that are zero or more:
// adding it changes no bit, and the weight test is left out.
template <int kLanes, class Pixel, int kComponent, class TapAt>
__attribute__((always_inline)) inline bool AddFourTapsOfLanes(const AffineRow& row, int64_t x,
                                                              const TapAt& tapAt,
                                                              ChannelSample (*samples)[3], int k) {
  using Traits = PixelTraits<Pixel>;
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  Doubles X;
  for (int lane = 0; lane < kLanes; ++lane) X[lane] = PixelCentre(x + lane);
  Doubles sx, sy;
  SourceCoordinateOf(row.m00, X, row.m01Y, row.tx, sx);
  SourceCoordinateOf(row.m10, X, row.m11Y, row.ty, sy);
  const auto inside = (sx >= row.left) & (sx < row.lastLeft) & (sy >= row.top) & (sy < row.lastTop);
  for (int lane = 0; lane < kLanes; ++lane) {
    if (!inside[lane]) return false;
  }

  // Inside, the coordinates are at most 2^30 and not negative: truncation
  // is floor.
  const Pixel* upper[kLanes];
  const Pixel* lower[kLanes];
  Doubles floorX, floorY;
  for (int lane = 0; lane < kLanes; ++lane) {
    const int64_t column = static_cast<int64_t>(sx[lane]);
    const int64_t line = static_cast<int64_t>(sy[lane]);
    floorX[lane] = static_cast<double>(column);
    floorY[lane] = static_cast<double>(line);
    upper[lane] = tapAt(column, line);
    lower[lane] = tapAt(column, line + 1);
  }
  const Doubles fx = sx - floorX;
  const Doubles fy = sy - floorY;
  const Doubles gx = 1.0 - fx;
  const Doubles gy = 1.0 - fy;
  const Doubles weights[4] = {gx * gy, fx * gy, gx * fy, fx * fy};

  Doubles colour = {};
  Doubles alpha = {};
  for (int t = 0; t < 4; ++t) {
    Doubles tapAlpha, component;
    for (int lane = 0; lane < kLanes; ++lane) {
      const Pixel& tap = (t < 2 ? upper[lane] : lower[lane])[t & 1];
      tapAlpha[lane] = static_cast<double>(tap.alpha);
      component[lane] = Traits::Component(ColourOf<kComponent>(tap));
    }
    // WeightedAlpha, lane by lane.
    if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
      const Doubles wa = (weights[t] * tapAlpha) / 255.0;
      colour += wa * component;
      alpha += wa;
    } else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
      const Doubles wa = (weights[t] * tapAlpha) * 0x1p-15;
      colour += wa * component;
      alpha += wa;
    } else {
      // Floats may be negative, infinite or NaN: a tap of weight zero is
      // left out as AddTap leaves it out. Its lane adds zero instead, which
      // changes no sum (a sum that starts at zero is never negative zero).
      const Doubles wa = weights[t] * tapAlpha;
      const auto weighed = weights[t] > 0.0;
      const Doubles none = {};
      colour += weighed ? wa * component : none;
      alpha += weighed ? wa : none;
    }
  }
  for (int lane = 0; lane < kLanes; ++lane) {
    ChannelSample& sample = samples[lane][k];
    sample = {0.0, 0.0, 0.0, alpha[lane]};
    if constexpr (kComponent == 0) sample.red = colour[lane];
    if constexpr (kComponent == 1) sample.green = colour[lane];
    if constexpr (kComponent == 2) sample.blue = colour[lane];
  }
  return true;
}
