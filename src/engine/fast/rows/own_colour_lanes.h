// CompositeOwnColours side by side, 2, 4 or 8 pixels at a time: lane i is
// an output pixel, formed from each channel's own colour sum and alpha in
// lane i. Each lane takes the same operations on the same values in the
// same order, so each pixel keeps its bits; but where the pixel compositor
// divides three colours of one pixel, one division here serves a colour of
// every lane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/channel_compositor.h"
#include "engine/fast/rows/lane_sampler.h"
#include "engine/pixel_traits.h"

// The lanes' alpha and colours stored as PixelTraits<Pixel>::Store stores
// them, into out[0] .. out[kLanes - 1].
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void StoreLanePixels(
    const typename LaneVectors<kLanes>::Doubles (&values)[4], Pixel* out) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat> && kLanes >= 4) {
    // Each component narrowed to floats in every lane at once (rounded to
    // nearest, as the pixel store narrows one), then the lanes' components
    // interleaved into pixels: two by two (alpha with red, green with
    // blue), then the pairs.
    static_assert(sizeof(PF_PixelFloat) == 16 && offsetof(PF_PixelFloat, alpha) == 0 &&
                  offsetof(PF_PixelFloat, red) == 4 && offsetof(PF_PixelFloat, green) == 8 &&
                  offsetof(PF_PixelFloat, blue) == 12);
    using Floats = typename LaneVectors<kLanes>::Floats;
    using Pairs = std::conditional_t<kLanes == 4, float __attribute__((vector_size(32))),
                                     float __attribute__((vector_size(64)))>;
    Floats narrowed[4];
    for (int c = 0; c < 4; ++c) narrowed[c] = __builtin_convertvector(values[c], Floats);
    Pairs alphaRed, greenBlue;
    if constexpr (kLanes == 4) {
      alphaRed = __builtin_shufflevector(narrowed[0], narrowed[1], 0, 4, 1, 5, 2, 6, 3, 7);
      greenBlue = __builtin_shufflevector(narrowed[2], narrowed[3], 0, 4, 1, 5, 2, 6, 3, 7);
      const Pairs first = __builtin_shufflevector(alphaRed, greenBlue, 0, 1, 8, 9, 2, 3, 10, 11);
      const Pairs second = __builtin_shufflevector(alphaRed, greenBlue, 4, 5, 12, 13, 6, 7, 14, 15);
      std::memcpy(out, &first, sizeof first);
      std::memcpy(out + 2, &second, sizeof second);
    } else {
      alphaRed = __builtin_shufflevector(narrowed[0], narrowed[1], 0, 8, 1, 9, 2, 10, 3, 11, 4, 12,
                                         5, 13, 6, 14, 7, 15);
      greenBlue = __builtin_shufflevector(narrowed[2], narrowed[3], 0, 8, 1, 9, 2, 10, 3, 11, 4, 12,
                                          5, 13, 6, 14, 7, 15);
      const Pairs first = __builtin_shufflevector(alphaRed, greenBlue, 0, 1, 16, 17, 2, 3, 18, 19,
                                                  4, 5, 20, 21, 6, 7, 22, 23);
      const Pairs second = __builtin_shufflevector(alphaRed, greenBlue, 8, 9, 24, 25, 10, 11, 26,
                                                   27, 12, 13, 28, 29, 14, 15, 30, 31);
      std::memcpy(out, &first, sizeof first);
      std::memcpy(out + 4, &second, sizeof second);
    }
  } else if constexpr (std::is_floating_point_v<decltype(Pixel::alpha)>) {
    // Lane by lane: float pixels on two lanes, and the tests' pixel of
    // doubles that keeps what the compositor formed before rounding.
    for (int lane = 0; lane < kLanes; ++lane) {
      PixelTraits<Pixel>::Store(values[0][lane], values[1][lane], values[2][lane], values[3][lane],
                                out[lane]);
    }
  } else {
    // StoreSaturated in every lane, each component then placed at its
    // offset in its lane's pixel.
    using Component = decltype(Pixel::alpha);
    constexpr int kBits = 8 * sizeof(Component);
    constexpr double kFull = sizeof(Component) == 1 ? 255.0 : 32768.0;
    using Whole = typename LaneVectors<kLanes>::Ints;
    using Packed = std::conditional_t<sizeof(Pixel) == 4, typename LaneVectors<kLanes>::Unsigneds,
                                      typename LaneVectors<kLanes>::UnsignedWords>;
    const Doubles zero = {};
    const Doubles one = zero + 1.0;
    Packed packed = {};
    for (int c = 0; c < 4; ++c) {
      const Doubles clamped = values[c] < one ? values[c] : one;
      const Doubles rounded = clamped * kFull + 0.5;
      // Below 0, or NaN, stores 0. At most full + 0.5: truncated to int32
      // and then to the component, as the scalar store truncates it at once.
      const Doubles kept = values[c] >= zero ? rounded : zero;
      const Packed stored = __builtin_convertvector(__builtin_convertvector(kept, Whole), Packed);
      packed |= stored << (kBits * c);
    }
    std::memcpy(out, &packed, sizeof packed);
  }
}

// The lanes ANDed (kAnd) or ORed together, halves joined down to one
// lane: testing lane after lane made a chain of extractions.
template <int kLanes, bool kAnd>
__attribute__((always_inline)) inline int64_t JoinLanes(
    const typename LaneVectors<kLanes>::Words& lanes) {
  if constexpr (kLanes == 2) {
    return kAnd ? lanes[0] & lanes[1] : lanes[0] | lanes[1];
  } else {
    using Half = typename LaneVectors<kLanes / 2>::Words;
    Half low, high;
    if constexpr (kLanes == 8) {
      low = __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3);
      high = __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7);
    } else {
      low = __builtin_shufflevector(lanes, lanes, 0, 1);
      high = __builtin_shufflevector(lanes, lanes, 2, 3);
    }
    return JoinLanes<kLanes / 2, kAnd>(kAnd ? low & high : low | high);
  }
}

// Whether every lane of a comparison's result is set.
template <int kLanes>
__attribute__((always_inline)) inline bool EveryLaneSet(
    const typename LaneVectors<kLanes>::Words& lanes) {
  return JoinLanes<kLanes, true>(lanes) != 0;
}

// Whether any bit of any lane is set.
template <int kLanes>
__attribute__((always_inline)) inline bool AnyLaneSet(
    const typename LaneVectors<kLanes>::Words& lanes) {
  return JoinLanes<kLanes, false>(lanes) != 0;
}

// The lanes' pixels from their largest alpha A and mixed colours, each
// colour divided by A (un-premultiplied) as the compositor divides it; an
// empty pixel stores zeros. Where A is exactly 1 in every lane, as under
// opaque sources, the divisions are left out: a division by exactly 1
// gives back the dividend bit for bit (signed zeros, infinities and NaN
// too), and no such lane is empty.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void StoreUnpremultipliedLanes(
    const typename LaneVectors<kLanes>::Doubles& A,
    typename LaneVectors<kLanes>::Doubles (&mixed)[3], Pixel* out) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Words = typename LaneVectors<kLanes>::Words;
  if (EveryLaneSet<kLanes>((Words)(A == 1.0))) {
    // A as the constant it is here, so that its store is folded away.
    const Doubles one = Doubles{} + 1.0;
    const Doubles values[4] = {one, mixed[0], mixed[1], mixed[2]};
    StoreLanePixels<kLanes>(values, out);
    return;
  }
  for (int k = 0; k < 3; ++k) mixed[k] /= A;
  const auto empty = A <= kEmptyAlpha;
  const Doubles zero = {};
  const Doubles values[4] = {empty ? zero : A, empty ? zero : mixed[0], empty ? zero : mixed[1],
                             empty ? zero : mixed[2]};
  StoreLanePixels<kLanes>(values, out);
}

// Pixels out[0] .. out[kLanes - 1] from each channel k's own colour sum
// colour[k] and alpha alpha[k], composited as CompositeOwnColours
// composites them.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void CompositeOwnLanes(
    bool negative, const typename LaneVectors<kLanes>::Doubles (&colour)[3],
    const typename LaneVectors<kLanes>::Doubles (&alpha)[3], Pixel* out) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Words = typename LaneVectors<kLanes>::Words;
  // The largest alpha as the compositor takes it: of two, the first unless
  // the second is larger.
  const Doubles larger10 = alpha[1] < alpha[0] ? alpha[0] : alpha[1];
  const Doubles A = alpha[2] < larger10 ? larger10 : alpha[2];
  // Negative Add chosen lane by lane on a mask of every lane: GCC 12 built
  // a branch on `negative` here, at AVX-512, into a mask register holding
  // the bool itself, which took the branch in lane 0 alone. The empty asm
  // hides that the mask is uniform.
  int64_t negativeBits = negative ? -1 : 0;
  asm("" : "+r"(negativeBits));
  const auto negativeLanes = (Words{} + negativeBits) != 0;
  Doubles mixed[3];
  for (int k = 0; k < 3; ++k) {
    mixed[k] = negativeLanes ? A - (alpha[k] - colour[k]) : colour[k];
  }
  StoreUnpremultipliedLanes<kLanes>(A, mixed, out);
}
