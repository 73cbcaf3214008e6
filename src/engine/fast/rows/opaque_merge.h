// Whole-shift pixels whose three taps are all opaque, a few at a time: the
// bits ShiftedPixelFromTaps gives them, formed lane by lane in vectors.
// Each Merge reads kPixels taps from each of `red`, `green` and `blue` and
// returns false, having written nothing, when some tap is not opaque.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/effect_api.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

// Whether any bit of a 32-byte vector is set: its halves folded together,
// where a lane-by-lane test makes a chain of extractions.
template <class Vector>
inline bool AnyBitSet(const Vector& vector) {
  static_assert(sizeof(Vector) == 32);
  using Quads = uint64_t __attribute__((vector_size(32)));
  const Quads quads = (Quads)vector;
  const auto pairs =
      __builtin_shufflevector(quads, quads, 0, 1) | __builtin_shufflevector(quads, quads, 2, 3);
  return (pairs[0] | pairs[1]) != 0;
}

// Handed back through a reference: a vector returned by value from code
// built without AVX would be passed in a way other code does not expect.
template <class Vector, class Pixel>
inline void LoadPixels(const Pixel* pixels, Vector& vector) {
  std::memcpy(&vector, pixels, sizeof vector);
}

template <class Pixel>
struct OpaqueMerge;

// An opaque tap's byte comes back unchanged (the plan checks that), so the
// output takes red's red byte, green's green byte and blue's blue byte.
template <>
struct OpaqueMerge<PF_Pixel> {
  static_assert(sizeof(PF_Pixel) == 4 && offsetof(PF_Pixel, alpha) == 0 &&
                offsetof(PF_Pixel, red) == 1 && offsetof(PF_Pixel, green) == 2 &&
                offsetof(PF_Pixel, blue) == 3);
  using Words = uint32_t __attribute__((vector_size(32)));
  static constexpr int kPixels = 8;

  static bool Merge(const PF_Pixel* red, const PF_Pixel* green, const PF_Pixel* blue,
                    bool /*negative*/, PF_Pixel* out) {
    Words r, g, b;
    LoadPixels(red, r);
    LoadPixels(green, g);
    LoadPixels(blue, b);
    // Each word's low byte is its alpha: all eight full in all three taps.
    if (AnyBitSet((r & g & b & 0xFFu) ^ 0xFFu)) return false;
    const Words merged = 0xFFu | (r & 0xFF00u) | (g & 0xFF0000u) | (b & 0xFF000000u);
    std::memcpy(out, &merged, sizeof merged);
    return true;
  }
};

// Alpha 32768 is a weighted alpha of exactly 1: each colour comes back
// unchanged, clamped to full, by either blend.
template <>
struct OpaqueMerge<PF_Pixel16> {
  static_assert(sizeof(PF_Pixel16) == 8 && offsetof(PF_Pixel16, alpha) == 0 &&
                offsetof(PF_Pixel16, red) == 2 && offsetof(PF_Pixel16, green) == 4 &&
                offsetof(PF_Pixel16, blue) == 6);
  using Shorts = uint16_t __attribute__((vector_size(32)));
  using Words = uint64_t __attribute__((vector_size(32)));
  static constexpr int kPixels = 4;

  static bool Merge(const PF_Pixel16* red, const PF_Pixel16* green, const PF_Pixel16* blue,
                    bool /*negative*/, PF_Pixel16* out) {
    constexpr uint16_t kFull = 32768;
    Shorts r, g, b;
    LoadPixels(red, r);
    LoadPixels(green, g);
    LoadPixels(blue, b);
    // All three alphas are exactly full when both their AND and OR are:
    // each pixel's low 16 bits, its alpha, of (AND ^ full) | (OR ^ full)
    // are all zero.
    const Shorts off = ((r & g & b) ^ kFull) | ((r | g | b) ^ kFull);
    if (AnyBitSet((Words)off & 0xFFFFu)) return false;
    const Words redLanes = Words{} + (0xFFFFull << 16);
    const Words greenLanes = Words{} + (0xFFFFull << 32);
    const Words blueLanes = Words{} + (0xFFFFull << 48);
    const Words merged = (Words{} + kFull) | ((Words)r & redLanes) | ((Words)g & greenLanes) |
                         ((Words)b & blueLanes);
    const Shorts shorts = (Shorts)merged;
    const Shorts clamped = shorts > kFull ? Shorts{} + kFull : shorts;
    std::memcpy(out, &clamped, sizeof clamped);
    return true;
  }
};

// Alpha 1.0 is a weighted alpha of exactly 1: each colour is 0 plus the
// component and Negative Add takes 1 - (1 - that), in doubles, and the
// results are stored as floats, as the compositor does it.
template <>
struct OpaqueMerge<PF_PixelFloat> {
  static_assert(sizeof(PF_PixelFloat) == 16);
  using Floats = float __attribute__((vector_size(16)));
  using Doubles = double __attribute__((vector_size(32)));
  using Lanes = int32_t __attribute__((vector_size(16)));
  static constexpr int kPixels = 1;

  static bool Merge(const PF_PixelFloat* red, const PF_PixelFloat* green, const PF_PixelFloat* blue,
                    bool negative, PF_PixelFloat* out) {
    if (!(red->alpha == 1.0f && green->alpha == 1.0f && blue->alpha == 1.0f)) return false;
    Floats r, g, b;
    LoadPixels(red, r);
    LoadPixels(green, g);
    LoadPixels(blue, b);
    // Lane 0 alpha (1.0 from the red tap), lanes 1-3 the channels' own colours.
    const Lanes pick = {0, 1, 2, 3};
    const Floats own = pick == 2 ? g : pick == 3 ? b : r;
    Floats stored;
    if (!negative) {
      // A float widened, added to 0 and narrowed again is the float added
      // to 0: the same bits (negative zero becomes zero, NaN stays NaN).
      stored = 0.0f + own;
    } else {
      const Doubles sums = 0.0 + __builtin_convertvector(own, Doubles);
      stored = __builtin_convertvector(1.0 - (1.0 - sums), Floats);
    }
    std::memcpy(out, &stored, sizeof stored);
    return true;
  }
};
