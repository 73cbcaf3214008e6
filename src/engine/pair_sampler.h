// Two neighbouring output pixels of one channel sampled side by side: each
// lane of a two-double vector takes exactly the scalar road's operations,
// so each sample keeps its bits. For 8 and 16 bits, one colour sum.
#pragma once

#include <cstdint>

#include "engine/channel_sample.h"
#include "engine/pixel_traits.h"

// One channel's map along one output row, and the readable area's bounds,
// as SampleRun forms them.
struct AffineRow {
  double m00, m01Y, tx;
  double m10, m11Y, ty;
  double left, lastLeft, top, lastTop;
};

using DoublePair = double __attribute__((vector_size(16)));

template <int kComponent, class Pixel>
inline auto ColourOf(const Pixel& pixel) {
  static_assert(kComponent >= 0 && kComponent <= 2);
  if constexpr (kComponent == 0) return pixel.red;
  if constexpr (kComponent == 1) return pixel.green;
  if constexpr (kComponent == 2) return pixel.blue;
}

// WeightedAlpha, lane by lane.
inline DoublePair WeightedAlphas(DoublePair weight, DoublePair alpha, const PF_Pixel*) {
  return (weight * alpha) / 255.0;
}
inline DoublePair WeightedAlphas(DoublePair weight, DoublePair alpha, const PF_Pixel16*) {
  return (weight * alpha) * 0x1p-15;
}

// Samples output pixels x and x + 1 (render pixels) into `first` and
// `second` when all eight taps lie in the readable area; otherwise returns
// false and leaves them alone. tapAt(column, row) is the source pixel there.
//
// Every weight, weighted alpha and component is zero or more at these
// depths, so a tap of weight zero adds zero to sums that are zero or more:
// adding it changes no bit, and the weight test is left out.
template <class Pixel, int kComponent, class TapAt>
inline bool AddFourTapsOfPair(const AffineRow& row, int64_t x, const TapAt& tapAt,
                              ChannelSample& first, ChannelSample& second) {
  using Traits = PixelTraits<Pixel>;
  const DoublePair X = {static_cast<double>(x) + 0.5, static_cast<double>(x + 1) + 0.5};
  const DoublePair sx = ((row.m00 * X + row.m01Y) + row.tx) - 0.5;
  const DoublePair sy = ((row.m10 * X + row.m11Y) + row.ty) - 0.5;
  const auto inside = (sx >= row.left) & (sx < row.lastLeft) & (sy >= row.top) & (sy < row.lastTop);
  if (!(inside[0] && inside[1])) return false;

  // Inside, the coordinates are whole numbers of at most 2^30 and not
  // negative: truncation is floor.
  const int64_t column[2] = {static_cast<int64_t>(sx[0]), static_cast<int64_t>(sx[1])};
  const int64_t line[2] = {static_cast<int64_t>(sy[0]), static_cast<int64_t>(sy[1])};
  const DoublePair floorX = {static_cast<double>(column[0]), static_cast<double>(column[1])};
  const DoublePair floorY = {static_cast<double>(line[0]), static_cast<double>(line[1])};
  const DoublePair fx = sx - floorX;
  const DoublePair fy = sy - floorY;
  const DoublePair gx = 1.0 - fx;
  const DoublePair gy = 1.0 - fy;
  const DoublePair weights[4] = {gx * gy, fx * gy, gx * fy, fx * fy};

  const Pixel* upper[2] = {tapAt(column[0], line[0]), tapAt(column[1], line[1])};
  const Pixel* lower[2] = {tapAt(column[0], line[0] + 1), tapAt(column[1], line[1] + 1)};
  const Pixel* taps[4][2] = {{&upper[0][0], &upper[1][0]},
                             {&upper[0][1], &upper[1][1]},
                             {&lower[0][0], &lower[1][0]},
                             {&lower[0][1], &lower[1][1]}};
  DoublePair colour = {0.0, 0.0};
  DoublePair alpha = {0.0, 0.0};
  for (int t = 0; t < 4; ++t) {
    const Pixel& a = *taps[t][0];
    const Pixel& b = *taps[t][1];
    const DoublePair tapAlpha = {static_cast<double>(a.alpha), static_cast<double>(b.alpha)};
    const DoublePair wa = WeightedAlphas(weights[t], tapAlpha, &a);
    const DoublePair component = {Traits::Component(ColourOf<kComponent>(a)),
                                  Traits::Component(ColourOf<kComponent>(b))};
    colour += wa * component;
    alpha += wa;
  }
  auto store = [](double sum, double alphaSum, ChannelSample& sample) {
    sample = {0.0, 0.0, 0.0, alphaSum};
    if constexpr (kComponent == 0) sample.red = sum;
    if constexpr (kComponent == 1) sample.green = sum;
    if constexpr (kComponent == 2) sample.blue = sum;
  };
  store(colour[0], alpha[0], first);
  store(colour[1], alpha[1], second);
  return true;
}
