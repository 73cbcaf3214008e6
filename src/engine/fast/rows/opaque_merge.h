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

template <class Vector, class Pixel>
inline Vector LoadPixels(const Pixel* pixels) {
  Vector vector;
  std::memcpy(&vector, pixels, sizeof vector);
  return vector;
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
  using Words = uint32_t __attribute__((vector_size(16)));
  static constexpr int kPixels = 4;

  static bool Merge(const PF_Pixel* red, const PF_Pixel* green, const PF_Pixel* blue,
                    bool /*negative*/, PF_Pixel* out) {
    const Words r = LoadPixels<Words>(red), g = LoadPixels<Words>(green),
                b = LoadPixels<Words>(blue);
    const Words notOpaque = (r & g & b & 0xFFu) ^ 0xFFu;
    if ((notOpaque[0] | notOpaque[1] | notOpaque[2] | notOpaque[3]) != 0) return false;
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
  using Shorts = uint16_t __attribute__((vector_size(16)));
  static constexpr int kPixels = 2;

  static bool Merge(const PF_Pixel16* red, const PF_Pixel16* green, const PF_Pixel16* blue,
                    bool /*negative*/, PF_Pixel16* out) {
    constexpr uint16_t kFull = 32768;
    const Shorts r = LoadPixels<Shorts>(red), g = LoadPixels<Shorts>(green),
                 b = LoadPixels<Shorts>(blue);
    // All three alphas are exactly full when both their AND and OR are.
    const Shorts all = r & g & b, any = r | g | b;
    if (all[0] != kFull || any[0] != kFull || all[4] != kFull || any[4] != kFull) return false;
    const Shorts redLanes = {0, 0xFFFF, 0, 0, 0, 0xFFFF, 0, 0};
    const Shorts greenLanes = {0, 0, 0xFFFF, 0, 0, 0, 0xFFFF, 0};
    const Shorts blueLanes = {0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF};
    const Shorts fullAlpha = {kFull, 0, 0, 0, kFull, 0, 0, 0};
    const Shorts merged = fullAlpha | (r & redLanes) | (g & greenLanes) | (b & blueLanes);
    const Shorts clamped = merged > kFull ? Shorts{} + kFull : merged;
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
    const Floats r = LoadPixels<Floats>(red), g = LoadPixels<Floats>(green),
                 b = LoadPixels<Floats>(blue);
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
