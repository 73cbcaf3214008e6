// The lane sampler: neighbouring output pixels of one channel sampled side
// by side, 2 lanes in SSE2 registers, 4 in AVX ones or 8 in AVX-512 ones.
// Each lane of a vector of doubles takes exactly the scalar road's
// operations, so each sample keeps its bits. One colour sum.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/channel_sample.h"
#include "engine/channel_sampler.h"
#include "engine/pixel_traits.h"
#include "engine/source_mapping.h"
#include "engine/split_info.h"
#include "engine/tap_location.h"

// One channel's map along one output row, and the readable area's bounds,
// as SampleRun forms them.
struct AffineRow {
  double m00, m01Y, tx;
  double m10, m11Y, ty;
  double left, lastLeft, top, lastTop;
};

// The source world where the readable area lies: tap (column, row) is the
// pixel at data + rowBytes x (row - originY), column - originX pixels on.
struct DirectSource {
  const char* data;
  std::ptrdiff_t rowBytes;
  int64_t originX, originY;
};

// kLanes doubles: 2 fill an SSE2 or NEON register, 4 an AVX one, 8 an
// AVX-512 one; and as many 64-bit words, 32-bit integers or floats.
// (GCC drops a vector size that depends on a template parameter from an
// alias, but keeps it on a typedef.)
template <class Element, int kLanes>
struct VectorOf {
  typedef Element Type __attribute__((vector_size(sizeof(Element) * kLanes)));
};
template <int kLanes>
struct LaneVectors {
  static_assert(kLanes == 2 || kLanes == 4 || kLanes == 8);
  using Doubles = typename VectorOf<double, kLanes>::Type;
  using Words = typename VectorOf<int64_t, kLanes>::Type;
  using UnsignedWords = typename VectorOf<uint64_t, kLanes>::Type;
  using Ints = typename VectorOf<int32_t, kLanes>::Type;
  using Unsigneds = typename VectorOf<uint32_t, kLanes>::Type;
  using Floats = typename VectorOf<float, kLanes>::Type;
};

// The 32-bit lanes of `narrow` as 64-bit words, zeros above: interleaved
// with zeros, which GCC 12 builds into one widening instruction, where it
// built __builtin_convertvector of the same into two half-width widenings
// and a join.
template <int kLanes>
__attribute__((always_inline)) inline void WidenedWords(
    const typename LaneVectors<kLanes>::Unsigneds& narrow,
    typename LaneVectors<kLanes>::Words& words) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a word's low half comes first");
  using Words = typename LaneVectors<kLanes>::Words;
  const typename LaneVectors<kLanes>::Unsigneds zero = {};
  if constexpr (kLanes == 2) {
    words = (Words)__builtin_shufflevector(narrow, zero, 0, 2, 1, 3);
  } else if constexpr (kLanes == 4) {
    words = (Words)__builtin_shufflevector(narrow, zero, 0, 4, 1, 5, 2, 6, 3, 7);
  } else {
    words = (Words)__builtin_shufflevector(narrow, zero, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6,
                                           14, 7, 15);
  }
}

template <int kComponent, class Pixel>
inline auto ColourOf(const Pixel& pixel) {
  static_assert(kComponent >= 0 && kComponent <= 2);
  if constexpr (kComponent == 0) return pixel.red;
  if constexpr (kComponent == 1) return pixel.green;
  if constexpr (kComponent == 2) return pixel.blue;
}

// The four taps of each lane (upper left, upper right, lower left, lower
// right) and the lanes' fractions: where they are read and how they weigh.
template <int kLanes, class Pixel>
struct LaneTaps {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  const Pixel* tap[4][kLanes];
  Doubles fx, fy;
};

// A transparent pixel, read in place of a tap that falls away: with a finite
// weight it adds zero to sums that start at zero, which changes no bit
// (such a sum is never negative zero).
template <class Pixel>
inline constexpr Pixel kNoPixel{};

// The taps of lanes whose four taps all lie in the readable area (the
// caller knows they do). tapAt(column, row) is the source pixel there.
template <int kLanes, class Pixel, class TapAt>
__attribute__((always_inline)) inline void LocateTaps(
    const typename LaneVectors<kLanes>::Doubles& sx,
    const typename LaneVectors<kLanes>::Doubles& sy, const TapAt& tapAt,
    LaneTaps<kLanes, Pixel>& taps) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  // Inside, the coordinates are at most 2^30 and not negative: truncation
  // is floor.
  Doubles floorX, floorY;
  for (int lane = 0; lane < kLanes; ++lane) {
    const int64_t column = static_cast<int64_t>(sx[lane]);
    const int64_t line = static_cast<int64_t>(sy[lane]);
    floorX[lane] = static_cast<double>(column);
    floorY[lane] = static_cast<double>(line);
    const Pixel* upper = tapAt(column, line);
    const Pixel* lower = tapAt(column, line + 1);
    taps.tap[0][lane] = upper;
    taps.tap[1][lane] = upper + 1;
    taps.tap[2][lane] = lower;
    taps.tap[3][lane] = lower + 1;
  }
  taps.fx = sx - floorX;
  taps.fy = sy - floorY;
}

// LocateTaps with each tap's address formed from the source's, lane by
// lane.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void LocateDirectTaps(
    const typename LaneVectors<kLanes>::Doubles& sx,
    const typename LaneVectors<kLanes>::Doubles& sy, const DirectSource& direct,
    LaneTaps<kLanes, Pixel>& taps) {
  // Tap (column, row) of the source, which must hold it.
  auto tapAt = [&](int64_t column, int64_t row) {
    return reinterpret_cast<const Pixel*>(direct.data + direct.rowBytes * (row - direct.originY)) +
           (column - direct.originX);
  };
  LocateTaps<kLanes>(sx, sy, tapAt, taps);
}

// The lanes' inside test: whether all four taps of every lane lie in the
// readable area.
template <int kLanes>
__attribute__((always_inline)) inline bool AllLanesInside(
    const AffineRow& row, const typename LaneVectors<kLanes>::Doubles& sx,
    const typename LaneVectors<kLanes>::Doubles& sy) {
  const auto inside = (sx >= row.left) & (sx < row.lastLeft) & (sy >= row.top) & (sy < row.lastTop);
  for (int lane = 0; lane < kLanes; ++lane) {
    if (!inside[lane]) return false;
  }
  return true;
}

// LocateTaps where all lanes pass the inside test; false, having set
// nothing, when one does not.
template <int kLanes, class Pixel, class TapAt>
__attribute__((always_inline)) inline bool LocateInsideTaps(
    const AffineRow& row, const typename LaneVectors<kLanes>::Doubles& sx,
    const typename LaneVectors<kLanes>::Doubles& sy, const TapAt& tapAt,
    LaneTaps<kLanes, Pixel>& taps) {
  if (!AllLanesInside<kLanes>(row, sx, sy)) return false;
  LocateTaps<kLanes>(sx, sy, tapAt, taps);
  return true;
}

// The vector of value(first) .. value(first + kLanes - 1), doubles or
// words, built as two halves joined: the lanes then come together in a
// tree, where filling them one by one makes a chain of inserts, each
// waiting for the one before.
template <int kLanes, class Value, class Vector>
__attribute__((always_inline)) inline void LaneValues(const Value& value, Vector& out,
                                                      int first = 0) {
  constexpr bool kWords = std::is_same_v<Vector, typename LaneVectors<kLanes>::Words>;
  static_assert(kWords || std::is_same_v<Vector, typename LaneVectors<kLanes>::Doubles>);
  if constexpr (kLanes == 2) {
    out = Vector{value(first), value(first + 1)};
  } else {
    using Half = std::conditional_t<kWords, typename LaneVectors<kLanes / 2>::Words,
                                    typename LaneVectors<kLanes / 2>::Doubles>;
    Half low, high;
    LaneValues<kLanes / 2>(value, low, first);
    LaneValues<kLanes / 2>(value, high, first + kLanes / 2);
    if constexpr (kLanes == 4) {
      out = __builtin_shufflevector(low, high, 0, 1, 2, 3);
    } else {
      out = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
  }
}

// How many colour sums the lanes gather for kComponent (all three for
// kAllComponents, else the one), and which colour sum s of them is.
template <int kComponent>
inline constexpr int kLaneSums = kComponent == kAllComponents ? 3 : 1;

template <int kComponent>
constexpr int LaneSumComponent(int s) {
  return kComponent == kAllComponents ? s : kComponent;
}

// The lanes' four tap weights (upper left, upper right, lower left, lower
// right), formed as AddFourTaps forms them.
template <class Doubles>
__attribute__((always_inline)) inline void LaneTapWeights(const Doubles& fx, const Doubles& fy,
                                                          Doubles (&weights)[4]) {
  const Doubles gx = 1.0 - fx;
  const Doubles gy = 1.0 - fy;
  weights[0] = gx * gy;
  weights[1] = fx * gy;
  weights[2] = gx * fy;
  weights[3] = fx * fy;
}

// Adds one tap of each lane to the lanes' sums, one colour sum per
// component given, weighed as WeightedAlpha and AddTap weigh it.
//
// At 8 and 16 bits every weight, weighted alpha and component is zero or
// more, so a tap of weight zero adds zero to sums that are zero or more:
// adding it changes no bit, and the weight test is left out.
template <class Pixel, int kSums, class Doubles>
__attribute__((always_inline)) inline void AddLaneTapSums(const Doubles& weight,
                                                          const Doubles& tapAlpha,
                                                          const Doubles (&component)[kSums],
                                                          Doubles (&colour)[kSums],
                                                          Doubles& alpha) {
  if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
    const Doubles wa = (weight * tapAlpha) / 255.0;
    for (int s = 0; s < kSums; ++s) colour[s] += wa * component[s];
    alpha += wa;
  } else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
    const Doubles wa = (weight * tapAlpha) * 0x1p-15;
    for (int s = 0; s < kSums; ++s) colour[s] += wa * component[s];
    alpha += wa;
  } else {
    static_assert(std::is_same_v<Pixel, PF_PixelFloat>);
    // Floats may be negative, infinite or NaN: a tap of weight zero is
    // left out as AddTap leaves it out. Its lane adds zero instead, which
    // changes no sum (a sum that starts at zero is never negative zero).
    const Doubles wa = weight * tapAlpha;
    const auto weighed = weight > 0.0;
    const Doubles none = {};
    for (int s = 0; s < kSums; ++s) colour[s] += weighed ? wa * component[s] : none;
    alpha += weighed ? wa : none;
  }
}

// The same for one colour sum.
template <class Pixel, class Doubles>
__attribute__((always_inline)) inline void AddLaneTap(const Doubles& weight,
                                                      const Doubles& tapAlpha,
                                                      const Doubles& component, Doubles& colour,
                                                      Doubles& alpha) {
  Doubles colours[1] = {colour};
  const Doubles components[1] = {component};
  AddLaneTapSums<Pixel, 1>(weight, tapAlpha, components, colours, alpha);
  colour = colours[0];
}

// The lanes' sums of their four taps, the colours kComponent names and
// alpha, weighed as AddFourTaps and AddTap weigh them.
template <int kLanes, class Pixel, int kComponent>
__attribute__((always_inline)) inline void WeighLaneTaps(
    const LaneTaps<kLanes, Pixel>& taps,
    typename LaneVectors<kLanes>::Doubles (&colour)[kLaneSums<kComponent>],
    typename LaneVectors<kLanes>::Doubles& alpha) {
  using Traits = PixelTraits<Pixel>;
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  constexpr int kSums = kLaneSums<kComponent>;
  Doubles weights[4];
  LaneTapWeights(taps.fx, taps.fy, weights);

  for (Doubles& sum : colour) sum = Doubles{};
  alpha = Doubles{};
  for (int t = 0; t < 4; ++t) {
    const Pixel* const(&lanes)[kLanes] = taps.tap[t];
    Doubles tapAlpha, component[kSums];
    LaneValues<kLanes>([&](int lane) { return static_cast<double>(lanes[lane]->alpha); }, tapAlpha);
    for (int s = 0; s < kSums; ++s) {
      const int c = LaneSumComponent<kComponent>(s);
      LaneValues<kLanes>(
          [&](int lane) {
            const Pixel& pixel = *lanes[lane];
            return Traits::Component(c == 0 ? pixel.red : c == 1 ? pixel.green : pixel.blue);
          },
          component[s]);
    }
    AddLaneTapSums<Pixel, kSums>(weights[t], tapAlpha, component, colour, alpha);
  }
}
