// The compositor with each pixel's four components side by side in one
// vector of doubles: alpha and the three colours are rounded, clamped and
// stored at once, and the hue mix forms its three colours at once. Each
// lane does exactly the scalar compositor's operations on the same values in
// the same order (channel_compositor.h, own_colour_compositor.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/channel_compositor.h"
#include "engine/channel_sample.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are stored as little-endian lanes");

// Two SSE2 registers, or one AVX register where the caller is built for it.
using PixelLanes = double __attribute__((vector_size(32)));

// Four stored integer components side by side.
template <class Component>
struct StoredLanes;
template <>
struct StoredLanes<A_u_char> {
  using Vector = A_u_char __attribute__((vector_size(4)));
};
template <>
struct StoredLanes<A_u_short> {
  using Vector = A_u_short __attribute__((vector_size(8)));
};

// The integer store of StoreSaturated, lane by lane: alpha, red, green, blue
// in the pixel's own order.
template <int kFull, class Pixel>
__attribute__((always_inline)) inline void StoreSaturatedLanes(const PixelLanes& value, Pixel& out) {
  using Component = decltype(out.alpha);
  using Whole = int32_t __attribute__((vector_size(16)));
  using Stored = typename StoredLanes<Component>::Vector;
  static_assert(sizeof(Pixel) == sizeof(Stored) && offsetof(Pixel, alpha) == 0 &&
                offsetof(Pixel, red) == sizeof(Component) &&
                offsetof(Pixel, green) == 2 * sizeof(Component) &&
                offsetof(Pixel, blue) == 3 * sizeof(Component));
  const PixelLanes zero = {};
  const PixelLanes one = zero + 1.0;
  const PixelLanes clamped = value < one ? value : one;
  const PixelLanes rounded = clamped * static_cast<double>(kFull) + 0.5;
  // Below 0, or NaN, stores 0.
  const PixelLanes kept = value >= zero ? rounded : zero;
  // At most kFull + 0.5: truncated to int32 and then to the component, as
  // the scalar store truncates it at once.
  const Stored stored = __builtin_convertvector(__builtin_convertvector(kept, Whole), Stored);
  std::memcpy(&out, &stored, sizeof stored);
}

template <class Pixel>
struct LaneStore;

template <>
struct LaneStore<PF_Pixel> {
  __attribute__((always_inline)) static void Store(const PixelLanes& value, PF_Pixel& out) {
    StoreSaturatedLanes<255>(value, out);
  }
};

template <>
struct LaneStore<PF_Pixel16> {
  __attribute__((always_inline)) static void Store(const PixelLanes& value, PF_Pixel16& out) {
    StoreSaturatedLanes<32768>(value, out);
  }
};

template <>
struct LaneStore<PF_PixelFloat> {
  __attribute__((always_inline)) static void Store(const PixelLanes& value, PF_PixelFloat& out) {
    using Floats = float __attribute__((vector_size(16)));
    static_assert(sizeof(PF_PixelFloat) == sizeof(Floats) && offsetof(PF_PixelFloat, alpha) == 0 &&
                  offsetof(PF_PixelFloat, red) == 4 && offsetof(PF_PixelFloat, green) == 8 &&
                  offsetof(PF_PixelFloat, blue) == 12);
    const Floats stored = __builtin_convertvector(value, Floats);
    std::memcpy(&out, &stored, sizeof stored);
  }
};

// The larger of two as the compositor takes it: the first unless the second
// is larger.
inline double LargerAlpha(double p, double q) { return p < q ? q : p; }

// The hue mix's coefficients by the lane of the colour they form: of[k][j]
// holds, in lane i, hueMix[9k + 3i + j] (lane 3 is 0, never read).
struct HueMixLanes {
  PixelLanes of[3][3];
};

inline HueMixLanes MakeHueMixLanes(const SplitInfo& info) {
  HueMixLanes lanes{};
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) lanes.of[k][j][i] = info.hueMix[9 * k + 3 * i + j];
    }
  }
  return lanes;
}

// The store once the three colours are mixed (Negative Add's A - m taken):
// each divided by A, unless A is exactly 1 and `skipUnitDivision` (a
// division by exactly 1 gives back the dividend, bit for bit).
template <class Pixel, bool kSkipUnitDivision>
__attribute__((always_inline)) inline void StoreComposited(double A, const PixelLanes& mixed, Pixel& out) {
  const PixelLanes alpha = PixelLanes{} + A;
  const PixelLanes quotients = kSkipUnitDivision && A == 1.0 ? mixed : mixed / alpha;
  LaneStore<Pixel>::Store(__builtin_shufflevector(alpha, quotients, 0, 4, 5, 6), out);
}

// CompositeOwnColours in lanes, from each channel's own colour sum (lanes
// 0-2: red of the first channel, green of the second, blue of the third)
// and its alpha; the largest alpha A is formed by the caller.
template <class Pixel>
__attribute__((always_inline)) inline void CompositeOwnColourLanes(bool negative, double A,
                                                                   const PixelLanes& colours,
                                                                   const PixelLanes& alphas,
                                                                   Pixel& out) {
  if (A <= kEmptyAlpha) {
    PixelTraits<Pixel>::Store(0.0, 0.0, 0.0, 0.0, out);
    return;
  }
  if (negative) {
    StoreComposited<Pixel, true>(A, (PixelLanes{} + A) - (alphas - colours), out);
  } else {
    StoreComposited<Pixel, true>(A, colours, out);
  }
}

// CompositePixel in lanes.
template <class Pixel>
__attribute__((always_inline)) inline void CompositePixelLanes(bool negative,
                                                               const HueMixLanes& hue,
                                                               const ChannelSample (&samples)[3],
                                                               Pixel& out) {
  const double A =
      LargerAlpha(samples[2].alpha, LargerAlpha(samples[1].alpha, samples[0].alpha));
  if (A <= kEmptyAlpha) {
    PixelTraits<Pixel>::Store(0.0, 0.0, 0.0, 0.0, out);
    return;
  }
  PixelLanes p[3];
  for (int k = 0; k < 3; ++k) {
    const ChannelSample& s = samples[k];
    double v[3] = {s.red, s.green, s.blue};
    if (negative) {
      v[0] = s.alpha - s.red;
      v[1] = s.alpha - s.green;
      v[2] = s.alpha - s.blue;
    }
    p[k] = ((PixelLanes{} + v[0]) * hue.of[k][0] + (PixelLanes{} + v[1]) * hue.of[k][1]) +
           (PixelLanes{} + v[2]) * hue.of[k][2];
  }
  PixelLanes mixed = (p[0] + p[1]) + p[2];
  if (negative) mixed = (PixelLanes{} + A) - mixed;
  StoreComposited<Pixel, false>(A, mixed, out);
}

// Pixels [0, count) of a run of samples into pixels[0, count).
template <class Pixel>
__attribute__((always_inline)) inline void CompositeRunBody(const SplitInfo& info,
                                                            const ChannelSample (*samples)[3],
                                                            int64_t count, Pixel* pixels) {
  const bool negative = info.negative;
  if (info.hueIdentity) {
    for (int64_t i = 0; i < count; ++i) {
      const ChannelSample(&s)[3] = samples[i];
      const double A = LargerAlpha(s[2].alpha, LargerAlpha(s[1].alpha, s[0].alpha));
      const PixelLanes colours = {s[0].red, s[1].green, s[2].blue, 0.0};
      const PixelLanes alphas = {s[0].alpha, s[1].alpha, s[2].alpha, 0.0};
      CompositeOwnColourLanes(negative, A, colours, alphas, pixels[i]);
    }
  } else {
    const HueMixLanes hue = MakeHueMixLanes(info);
    for (int64_t i = 0; i < count; ++i) CompositePixelLanes(negative, hue, samples[i], pixels[i]);
  }
}

// The run in SSE2 registers, two lanes to an instruction.
template <class Pixel>
void CompositeRunNarrow(const SplitInfo& info, const ChannelSample (*samples)[3], int64_t count,
                        Pixel* pixels) {
  CompositeRunBody(info, samples, count, pixels);
}

// The run in AVX registers; only called where the processor has AVX2
// (IterationPlan::vectorLanes of 4 or more).
template <class Pixel>
__attribute__((target("avx2"))) void CompositeRunWide(const SplitInfo& info,
                                                      const ChannelSample (*samples)[3],
                                                      int64_t count, Pixel* pixels) {
  CompositeRunBody(info, samples, count, pixels);
}
