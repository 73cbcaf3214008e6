// The taps of four lanes read by AVX2 gathers: one instruction loads a
// field of one tap of every lane (at 8 bits another looks up the
// components), where the portable lanes load and convert each on its own.
// The same values reach the same operations, so each sample keeps its bits.
#pragma once

#if !defined(__AVX2__) || !defined(__FMA__)
#error "compiled only with its folder's flags (-mavx2 -mfma)"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/fast/rows/lane_sampler.h"

// FloorLanes of four lanes in one instruction.
inline LaneVectors<4>::Doubles FloorInVectors(const LaneVectors<4>::Doubles& x) {
  return (LaneVectors<4>::Doubles)_mm256_floor_pd((__m256d)x);
}

// RowOffsetsOfLanes of four lanes: the low 32 bits of each, signed (an
// index below 2^31 is itself), times rowBytes in one instruction.
inline LaneVectors<4>::Words RowOffsetsInVectors(const LaneVectors<4>::Words& index,
                                                 int64_t rowBytes) {
  return (LaneVectors<4>::Words)_mm256_mul_epi32((__m256i)index, _mm256_set1_epi64x(rowBytes));
}

// LocateTaps<4, Pixel> with the four lanes' tap addresses formed in
// vectors, where tapAt forms them lane by lane: the same truncation, the
// same byte offsets. All four lanes' taps must lie in the readable area.
// Only called where the processor has AVX2.
template <class Pixel>
inline void LocateTapsInVectors(const LaneVectors<4>::Doubles& sx,
                                const LaneVectors<4>::Doubles& sy, const DirectSource& direct,
                                LaneTaps<4, Pixel>& taps) {
  // Inside, the coordinates lie in [0, 2^30): truncation is floor, and a
  // column or row less its origin is a source index, which fits 32 bits.
  const __m128i columns = _mm256_cvttpd_epi32((__m256d)sx);
  const __m128i lines = _mm256_cvttpd_epi32((__m256d)sy);
  taps.fx = sx - (LaneVectors<4>::Doubles)_mm256_cvtepi32_pd(columns);
  taps.fy = sy - (LaneVectors<4>::Doubles)_mm256_cvtepi32_pd(lines);
  const __m256i u = _mm256_cvtepi32_epi64(
      _mm_sub_epi32(columns, _mm_set1_epi32(static_cast<int32_t>(direct.originX))));
  const __m256i v = _mm256_cvtepi32_epi64(
      _mm_sub_epi32(lines, _mm_set1_epi32(static_cast<int32_t>(direct.originY))));
  const __m256i stride = _mm256_set1_epi64x(direct.rowBytes);
  const __m256i upper =
      _mm256_add_epi64(_mm256_add_epi64(_mm256_set1_epi64x(reinterpret_cast<int64_t>(direct.data)),
                                        _mm256_mul_epi32(v, stride)),
                       _mm256_slli_epi64(u, sizeof(Pixel) == 4   ? 2
                                            : sizeof(Pixel) == 8 ? 3
                                                                 : 4));
  const __m256i lower = _mm256_add_epi64(upper, stride);
  const __m256i next = _mm256_set1_epi64x(sizeof(Pixel));
  std::memcpy(taps.tap[0], &upper, sizeof upper);
  const __m256i upperNext = _mm256_add_epi64(upper, next);
  std::memcpy(taps.tap[1], &upperNext, sizeof upperNext);
  std::memcpy(taps.tap[2], &lower, sizeof lower);
  const __m256i lowerNext = _mm256_add_epi64(lower, next);
  std::memcpy(taps.tap[3], &lowerNext, sizeof lowerNext);
}

// The lanes' inside test on four lanes (AllLanesInside), by the
// comparisons' sign bits.
inline bool AllLanesInsideInVectors(const AffineRow& row, const LaneVectors<4>::Doubles& sx,
                                    const LaneVectors<4>::Doubles& sy) {
  const auto inside = (sx >= row.left) & (sx < row.lastLeft) & (sy >= row.top) & (sy < row.lastTop);
  return _mm256_movemask_pd((__m256d)inside) == 0xF;
}

// Alpha and component kComponent of four 8-bit pixels held in `words`, as
// doubles the way PixelTraits<PF_Pixel> reads them (the component from its
// table).
template <int kComponent>
inline void EightBitTaps(const __m128i& words, LaneVectors<4>::Doubles& tapAlpha,
                         LaneVectors<4>::Doubles& component) {
  static_assert(offsetof(PF_Pixel, alpha) == 0 && offsetof(PF_Pixel, red) == 1 &&
                offsetof(PF_Pixel, green) == 2 && offsetof(PF_Pixel, blue) == 3);
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const __m128i componentBytes =
      _mm_and_si128(_mm_srli_epi32(words, 8 * (1 + kComponent)), byteMask);
  tapAlpha = (LaneVectors<4>::Doubles)_mm256_cvtepi32_pd(_mm_and_si128(words, byteMask));
  component = (LaneVectors<4>::Doubles)_mm256_mask_i32gather_pd(
      _mm256_setzero_pd(), kEightBitQuotients.of, componentBytes,
      _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), sizeof(double));
}

// Alpha and component kComponent of tap t of four lanes, as doubles the
// way PixelTraits<Pixel> reads them: the masked gathers, all lanes on (the
// plain ones start from an undefined register, which compilers warn about).
// Each lane's tap address is gathered from address 0 (no base).
template <class Pixel, int kComponent>
inline void GatherTap(const __m256i& addresses, LaneVectors<4>::Doubles& tapAlpha,
                      LaneVectors<4>::Doubles& component) {
  using Doubles = LaneVectors<4>::Doubles;
  const __m128i allLanes = _mm_set1_epi32(-1);
  if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
    const __m128i words = _mm256_mask_i64gather_epi32(
        _mm_setzero_si128(), static_cast<const int*>(nullptr), addresses, allLanes, 1);
    EightBitTaps<kComponent>(words, tapAlpha, component);
  } else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
    static_assert(offsetof(PF_Pixel16, alpha) == 0 && offsetof(PF_Pixel16, red) == 2 &&
                  offsetof(PF_Pixel16, green) == 4 && offsetof(PF_Pixel16, blue) == 6);
    // Alpha and red share the first 32 bits, green and blue the second.
    const __m128i shortMask = _mm_set1_epi32(0xFFFF);
    const __m128i first = _mm256_mask_i64gather_epi32(
        _mm_setzero_si128(), static_cast<const int*>(nullptr), addresses, allLanes, 1);
    const __m128i value =
        kComponent == 0 ? _mm_srli_epi32(first, 16)
                        : _mm256_mask_i64gather_epi32(
                              _mm_setzero_si128(), static_cast<const int*>(nullptr),
                              _mm256_add_epi64(addresses, _mm256_set1_epi64x(4)), allLanes, 1);
    const __m128i shorts =
        kComponent == 2 ? _mm_srli_epi32(value, 16) : _mm_and_si128(value, shortMask);
    tapAlpha = (Doubles)_mm256_cvtepi32_pd(_mm_and_si128(first, shortMask));
    component = (Doubles)_mm256_cvtepi32_pd(shorts) * 0x1p-15;
  } else {
    static_assert(offsetof(PF_PixelFloat, alpha) == 0 && offsetof(PF_PixelFloat, red) == 4 &&
                  offsetof(PF_PixelFloat, green) == 8 && offsetof(PF_PixelFloat, blue) == 12);
    const __m128 allFloats = _mm_castsi128_ps(allLanes);
    const __m128 alphas = _mm256_mask_i64gather_ps(
        _mm_setzero_ps(), static_cast<const float*>(nullptr), addresses, allFloats, 1);
    const __m128 components = _mm256_mask_i64gather_ps(
        _mm_setzero_ps(), static_cast<const float*>(nullptr),
        _mm256_add_epi64(addresses, _mm256_set1_epi64x(4 * (1 + kComponent))), allFloats, 1);
    tapAlpha = (Doubles)_mm256_cvtps_pd(alphas);
    component = (Doubles)_mm256_cvtps_pd(components);
  }
}

// WeighLaneTaps<4, Pixel, kComponent> with each tap read by gathers; only
// called where the processor has AVX2. kNeighbours: each lane's taps 1 and
// 3 are the pixels right after its taps 0 and 2 (as LocateTapsInVectors
// sets them), so at 8 bits one gather reads both of a row.
template <class Pixel, int kComponent, bool kNeighbours = false>
inline void WeighGatheredTaps(const LaneTaps<4, Pixel>& taps, LaneVectors<4>::Doubles& colour,
                              LaneVectors<4>::Doubles& alpha) {
  static_assert(kComponent >= 0 && kComponent <= 2);
  using Doubles = LaneVectors<4>::Doubles;
  static_assert(sizeof(taps.tap[0]) == sizeof(__m256i));
  Doubles weights[4];
  LaneTapWeights(taps.fx, taps.fy, weights);

  // At 8 bits with neighbours: taps 0 and 1 of each lane in one 64-bit
  // gather, taps 2 and 3 in another, parted into each tap's four words.
  __m128i pairWords[4];
  if constexpr (kNeighbours && std::is_same_v<Pixel, PF_Pixel>) {
    const __m256i firsts = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i seconds = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
    for (int t = 0; t < 4; t += 2) {
      __m256i addresses;
      std::memcpy(&addresses, taps.tap[t], sizeof addresses);
      const __m256i pairs = _mm256_mask_i64gather_epi64(_mm256_setzero_si256(),
                                                        static_cast<const long long*>(nullptr),
                                                        addresses, _mm256_set1_epi64x(-1), 1);
      pairWords[t] = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(pairs, firsts));
      pairWords[t + 1] = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(pairs, seconds));
    }
  }
  colour = Doubles{};
  alpha = Doubles{};
  for (int t = 0; t < 4; ++t) {
    Doubles tapAlpha, component;
    if constexpr (kNeighbours && std::is_same_v<Pixel, PF_Pixel>) {
      EightBitTaps<kComponent>(pairWords[t], tapAlpha, component);
    } else {
      __m256i addresses;
      std::memcpy(&addresses, taps.tap[t], sizeof addresses);
      GatherTap<Pixel, kComponent>(addresses, tapAlpha, component);
    }
    AddLaneTap<Pixel>(weights[t], tapAlpha, component, colour, alpha);
  }
}
