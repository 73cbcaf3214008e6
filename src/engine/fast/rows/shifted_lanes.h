// Whole-shift pixels composited side by side, 2, 4 or 8 at a time: lane i
// is the output pixel whose three taps are red[i], green[i] and blue[i],
// each the channel's tap of weight 1. Each lane takes ShiftedPixelFromTaps's
// operations on the same values in the same order, so each pixel keeps its
// bits. With a hue mix every colour of each tap is summed and mixed in the
// lanes' registers, the sums never stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/fast/rows/lane_compositor.h"
#include "engine/fast/rows/lane_sampler.h"
#include "engine/fast/rows/own_colour_lanes.h"
#include "engine/fast/rows/word_taps.h"
#include "engine/pixel_traits.h"

// A channel's unit weighted alphas and the components kComponent names
// (all three for kAllComponents), lane by lane, as PixelTraits<Pixel> reads
// them from taps[0] .. taps[kLanes - 1]. With 4 or 8 lanes the taps are
// read as whole vectors and parted in them (a caller with the target for
// kLanes: AVX2 and FMA for 4, AVX-512F for 8).
template <int kLanes, class Pixel, int kComponent>
__attribute__((always_inline)) inline void ShiftedTapValues(
    const Pixel* taps, typename LaneVectors<kLanes>::Doubles& weightedAlpha,
    typename LaneVectors<kLanes>::Doubles (&component)[kLaneSums<kComponent>]) {
  using Traits = PixelTraits<Pixel>;
  using Words = typename LaneVectors<kLanes>::Words;
  constexpr int kSums = kLaneSums<kComponent>;
  constexpr bool kIntegers = !std::is_same_v<Pixel, PF_PixelFloat>;
  if constexpr (kLanes >= 4 && kIntegers) {
    using Component = decltype(Pixel::alpha);
    constexpr int kBits = 8 * sizeof(Component);
    constexpr int64_t kMask = (int64_t{1} << kBits) - 1;
    static_assert(offsetof(Pixel, alpha) == 0 && offsetof(Pixel, red) == sizeof(Component) &&
                  offsetof(Pixel, green) == 2 * sizeof(Component) &&
                  offsetof(Pixel, blue) == 3 * sizeof(Component));
    // The lanes' pixels, each in a 64-bit word.
    using Packed = std::conditional_t<sizeof(Pixel) == 4, typename LaneVectors<kLanes>::Unsigneds,
                                      typename LaneVectors<kLanes>::UnsignedWords>;
    Packed packed;
    std::memcpy(&packed, taps, sizeof packed);
    Words words;
    if constexpr (sizeof(Pixel) == 4) {
      WidenedWords<kLanes>(packed, words);
    } else {
      words = (Words)packed;
    }
    Words fields[1 + kSums];
    fields[0] = words & kMask;
    for (int s = 0; s < kSums; ++s) {
      fields[1 + s] = (words >> (kBits * (1 + LaneSumComponent<kComponent>(s)))) & kMask;
    }
    if constexpr (sizeof(Pixel) == 4) {
      // The table's quotients, which UnitWeightedAlpha and Component read.
      typename LaneVectors<kLanes>::Doubles alphaValue, componentValue[kSums];
      WholeDoubles<kLanes>(fields[0], alphaValue);
      QuotientsBy255(alphaValue, weightedAlpha);
      for (int s = 0; s < kSums; ++s) {
        WholeDoubles<kLanes>(fields[1 + s], componentValue[s]);
        QuotientsBy255(componentValue[s], component[s]);
      }
    } else {
      // Each value times 2^-15, as UnitWeightedAlpha and Component scale it.
      WholeDoubles<kLanes, -15>(fields[0], weightedAlpha);
      for (int s = 0; s < kSums; ++s) WholeDoubles<kLanes, -15>(fields[1 + s], component[s]);
    }
  } else if constexpr (kLanes >= 4) {
    // Float taps side by side in two reads, each field gathered from them
    // by one shuffle: lane l's pixel starts at float 4l of `low` and then
    // of `high`.
    static_assert(sizeof(Pixel) == 16 && offsetof(Pixel, alpha) == 0 && offsetof(Pixel, red) == 4 &&
                  offsetof(Pixel, green) == 8 && offsetof(Pixel, blue) == 12);
    using Pair = float __attribute__((vector_size(32)));
    using Quad = float __attribute__((vector_size(64)));
    using Half = std::conditional_t<kLanes == 4, Pair, Quad>;
    using Floats = typename LaneVectors<kLanes>::Floats;
    Half low, high;
    std::memcpy(&low, taps, sizeof low);
    std::memcpy(&high, taps + kLanes / 2, sizeof high);
    Floats fields[1 + kSums];
    if constexpr (kLanes == 4) {
      fields[0] = __builtin_shufflevector(low, high, 0, 4, 8, 12);
    } else {
      fields[0] = __builtin_shufflevector(low, high, 0, 4, 8, 12, 16, 20, 24, 28);
    }
    for (int s = 0; s < kSums; ++s) {
      // The field's offset, a constant once the loop is unrolled.
      const int f = 1 + LaneSumComponent<kComponent>(s);
      if constexpr (kLanes == 4) {
        fields[1 + s] = f == 1   ? __builtin_shufflevector(low, high, 1, 5, 9, 13)
                        : f == 2 ? __builtin_shufflevector(low, high, 2, 6, 10, 14)
                                 : __builtin_shufflevector(low, high, 3, 7, 11, 15);
      } else {
        fields[1 + s] = f == 1   ? __builtin_shufflevector(low, high, 1, 5, 9, 13, 17, 21, 25, 29)
                        : f == 2 ? __builtin_shufflevector(low, high, 2, 6, 10, 14, 18, 22, 26, 30)
                                 : __builtin_shufflevector(low, high, 3, 7, 11, 15, 19, 23, 27, 31);
      }
    }
    // Widened to doubles, as UnitWeightedAlpha and Component widen them.
    weightedAlpha = __builtin_convertvector(fields[0], typename LaneVectors<kLanes>::Doubles);
    for (int s = 0; s < kSums; ++s) {
      component[s] = __builtin_convertvector(fields[1 + s], typename LaneVectors<kLanes>::Doubles);
    }
  } else {
    LaneValues<kLanes>([&](int lane) { return Traits::UnitWeightedAlpha(taps[lane].alpha); },
                       weightedAlpha);
    for (int s = 0; s < kSums; ++s) {
      const int c = LaneSumComponent<kComponent>(s);
      LaneValues<kLanes>(
          [&](int lane) {
            const Pixel& tap = taps[lane];
            return Traits::Component(c == 0 ? tap.red : c == 1 ? tap.green : tap.blue);
          },
          component[s]);
    }
  }
}

// Pixels out[0] .. out[kLanes - 1] from their taps red[i], green[i] and
// blue[i]: the sums AddWeightedPixel forms for a tap of weight 1, composited
// as CompositeOwnColours composites them.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void CompositeShiftedLanes(bool negative, const Pixel* red,
                                                                 const Pixel* green,
                                                                 const Pixel* blue, Pixel* out) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  Doubles wa[3], component[3][1];
  ShiftedTapValues<kLanes, Pixel, 0>(red, wa[0], component[0]);
  ShiftedTapValues<kLanes, Pixel, 1>(green, wa[1], component[1]);
  ShiftedTapValues<kLanes, Pixel, 2>(blue, wa[2], component[2]);
  // Each sum starts at 0 and gains one term.
  const Doubles zero = {};
  Doubles colour[3], alpha[3];
  for (int k = 0; k < 3; ++k) {
    colour[k] = zero + wa[k] * component[k][0];
    alpha[k] = zero + wa[k];
  }
  CompositeOwnLanes<kLanes>(negative, colour, alpha, out);
}

// The alpha of each lane's tap, as a whole number, minus full (255 or
// 32768) in bits: zero where the tap is opaque.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void AlphaOffFull(const Pixel* taps,
                                                        typename LaneVectors<kLanes>::Words& off) {
  using Component = decltype(Pixel::alpha);
  constexpr int64_t kMask = (int64_t{1} << (8 * sizeof(Component))) - 1;
  constexpr int64_t kFull = sizeof(Component) == 1 ? 255 : 32768;
  using Packed = std::conditional_t<sizeof(Pixel) == 4, typename LaneVectors<kLanes>::Unsigneds,
                                    typename LaneVectors<kLanes>::UnsignedWords>;
  Packed packed;
  std::memcpy(&packed, taps, sizeof packed);
  typename LaneVectors<kLanes>::Words words;
  if constexpr (sizeof(Pixel) == 4) {
    WidenedWords<kLanes>(packed, words);
  } else {
    words = (typename LaneVectors<kLanes>::Words)packed;
  }
  off = (words & kMask) ^ kFull;
}

// Whether the taps red[i], green[i] and blue[i] of every lane are all
// opaque (8 or 16 bits), tested on their bits as a whole: comparisons of
// doubles joined lane by lane were built into a chain of scalar ones.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline bool EveryTapOpaque(const Pixel* red, const Pixel* green,
                                                          const Pixel* blue) {
  using Words = typename LaneVectors<kLanes>::Words;
  Words off[3];
  AlphaOffFull<kLanes>(red, off[0]);
  AlphaOffFull<kLanes>(green, off[1]);
  AlphaOffFull<kLanes>(blue, off[2]);
  return !AnyLaneSet<kLanes>(off[0] | off[1] | off[2]);
}

// The same with the hue mix `hue`: every colour sum of each tap (0 plus one
// product), composited as CompositePixel composites them; kNegative for
// Negative Add.
template <int kLanes, bool kNegative, class Pixel>
__attribute__((always_inline)) inline void CompositeShiftedMixedLanes(
    const HueMixLanes<kLanes>& hue, const Pixel* red, const Pixel* green, const Pixel* blue,
    Pixel* out) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  Doubles wa[3], component[3][3];
  const Doubles zero = {};
  if constexpr (!std::is_same_v<Pixel, PF_PixelFloat>) {
    // Three opaque taps in every lane, as under an opaque source: each
    // weighted alpha is exactly 1, so each sum, 0 plus 1 times a component
    // that is never negative, is the component itself. (The taps' values
    // are read in each branch, so that this one forms no weighted alpha.)
    if (EveryTapOpaque<kLanes>(red, green, blue)) {
      ShiftedTapValues<kLanes, Pixel, kAllComponents>(red, wa[0], component[0]);
      ShiftedTapValues<kLanes, Pixel, kAllComponents>(green, wa[1], component[1]);
      ShiftedTapValues<kLanes, Pixel, kAllComponents>(blue, wa[2], component[2]);
      const Doubles one = zero + 1.0;
      const Doubles alpha[3] = {one, one, one};
      CompositeMixedLanes<kLanes, kNegative>(hue, component, alpha, out);
      return;
    }
  }
  ShiftedTapValues<kLanes, Pixel, kAllComponents>(red, wa[0], component[0]);
  ShiftedTapValues<kLanes, Pixel, kAllComponents>(green, wa[1], component[1]);
  ShiftedTapValues<kLanes, Pixel, kAllComponents>(blue, wa[2], component[2]);
  Doubles colour[3][3], alpha[3];
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c) colour[k][c] = zero + wa[k] * component[k][c];
    alpha[k] = zero + wa[k];
  }
  CompositeMixedLanes<kLanes, kNegative>(hue, colour, alpha, out);
}

// Two groups of kLanes pixels, out[0] .. out[2 kLanes - 1], composited as
// CompositeShiftedMixedLanes composites each (8 or 16 bits). Where every
// tap of both is opaque, the second group's taps are read and converted
// before the first is mixed: the processor then has the two groups'
// chains of products and sums to overlap, where one group after another
// left it waiting on each group's chain.
template <int kLanes, bool kNegative, class Pixel>
__attribute__((always_inline)) inline void CompositeShiftedMixedPair(const HueMixLanes<kLanes>& hue,
                                                                     const Pixel* red,
                                                                     const Pixel* green,
                                                                     const Pixel* blue,
                                                                     Pixel* out) {
  static_assert(!std::is_same_v<Pixel, PF_PixelFloat>);
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Words = typename LaneVectors<kLanes>::Words;
  Words off[6];
  for (int g = 0; g < 2; ++g) {
    AlphaOffFull<kLanes>(red + g * kLanes, off[3 * g]);
    AlphaOffFull<kLanes>(green + g * kLanes, off[3 * g + 1]);
    AlphaOffFull<kLanes>(blue + g * kLanes, off[3 * g + 2]);
  }
  if (AnyLaneSet<kLanes>(off[0] | off[1] | off[2] | off[3] | off[4] | off[5])) {
    CompositeShiftedMixedLanes<kLanes, kNegative>(hue, red, green, blue, out);
    CompositeShiftedMixedLanes<kLanes, kNegative>(hue, red + kLanes, green + kLanes, blue + kLanes,
                                                  out + kLanes);
    return;
  }
  // As in CompositeShiftedMixedLanes's opaque branch: each sum is the
  // component itself, each alpha 1.
  Doubles wa[2][3], component[2][3][3];
  for (int g = 0; g < 2; ++g) {
    ShiftedTapValues<kLanes, Pixel, kAllComponents>(red + g * kLanes, wa[g][0], component[g][0]);
    ShiftedTapValues<kLanes, Pixel, kAllComponents>(green + g * kLanes, wa[g][1], component[g][1]);
    ShiftedTapValues<kLanes, Pixel, kAllComponents>(blue + g * kLanes, wa[g][2], component[g][2]);
  }
  const Doubles one = Doubles{} + 1.0;
  const Doubles alpha[3] = {one, one, one};
  CompositeMixedLanes<kLanes, kNegative>(hue, component[0], alpha, out);
  CompositeMixedLanes<kLanes, kNegative>(hue, component[1], alpha, out + kLanes);
}

// How a row's whole-shift pixels are composited: from each channel's own
// colour, or with the hue mix from every colour, its coefficients held in
// vectors for the row.
template <int kLanes>
struct ShiftedCompositing {
  bool negative;
  bool mixed;
  HueMixLanes<kLanes> hue;  // only where mixed
};

template <int kLanes>
__attribute__((always_inline)) inline void MakeShiftedCompositing(const SplitInfo& info,
                                                                  ShiftedCompositing<kLanes>& how) {
  how.negative = info.negative;
  how.mixed = !info.hueIdentity;
  if (how.mixed) MakeHueMixLanes(info.hueMix, how.hue);
}

// Pixels out[0] .. out[kLanes - 1] from their taps, composited as `how`
// says.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void CompositeShiftedGroup(
    const ShiftedCompositing<kLanes>& how, const Pixel* red, const Pixel* green, const Pixel* blue,
    Pixel* out) {
  if (!how.mixed) {
    CompositeShiftedLanes<kLanes>(how.negative, red, green, blue, out);
  } else if (how.negative) {
    CompositeShiftedMixedLanes<kLanes, true>(how.hue, red, green, blue, out);
  } else {
    CompositeShiftedMixedLanes<kLanes, false>(how.hue, red, green, blue, out);
  }
}

// Two groups, out[0] .. out[2 kLanes - 1], composited as `how` says: with
// a hue mix at 8 and 16 bits on four or eight lanes as a pair
// (CompositeShiftedMixedPair; float pixels were faster one group at a
// time), else one group after the other.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void CompositeShiftedGroups(
    const ShiftedCompositing<kLanes>& how, const Pixel* red, const Pixel* green, const Pixel* blue,
    Pixel* out) {
  if constexpr (kLanes > 2 && !std::is_same_v<Pixel, PF_PixelFloat>) {
    if (how.mixed) {
      if (how.negative) {
        CompositeShiftedMixedPair<kLanes, true>(how.hue, red, green, blue, out);
      } else {
        CompositeShiftedMixedPair<kLanes, false>(how.hue, red, green, blue, out);
      }
      return;
    }
  }
  CompositeShiftedGroup<kLanes>(how, red, green, blue, out);
  CompositeShiftedGroup<kLanes>(how, red + kLanes, green + kLanes, blue + kLanes, out + kLanes);
}
