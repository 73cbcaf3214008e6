// The 8-bit taps of four lanes read by AVX2 gathers: one instruction loads
// a tap of every lane, another looks up their components, where the
// portable lanes load and convert each byte on its own. The same values
// reach the same operations, so each sample keeps its bits.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/fast/rows/lane_sampler.h"

// LocateInsideTaps<4, Pixel> with the four lanes' tap addresses formed in
// vectors, where tapAt forms them lane by lane: the same truncation, the
// same byte offsets. Only called where the processor
// has AVX2.
template <class Pixel>
__attribute__((target("avx2"))) inline bool LocateInsideTapsInVectors(
    const AffineRow& row, const LaneVectors<4>::Doubles& sx, const LaneVectors<4>::Doubles& sy,
    const DirectSource& direct, LaneTaps<4, Pixel>& taps) {
  const auto inside = (sx >= row.left) & (sx < row.lastLeft) & (sy >= row.top) & (sy < row.lastTop);
  if (_mm256_movemask_pd((__m256d)inside) != 0xF) return false;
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
  return true;
}

// WeighLaneTaps<4, PF_Pixel, kComponent>, only called where the processor
// has AVX2.
template <int kComponent>
__attribute__((target("avx2"))) inline void WeighGatheredTaps(const LaneTaps<4, PF_Pixel>& taps,
                                                              ChannelSample (*samples)[3], int k) {
  static_assert(kComponent >= 0 && kComponent <= 2);
  static_assert(offsetof(PF_Pixel, alpha) == 0 && offsetof(PF_Pixel, red) == 1 &&
                offsetof(PF_Pixel, green) == 2 && offsetof(PF_Pixel, blue) == 3);
  using Doubles = LaneVectors<4>::Doubles;
  static_assert(sizeof(taps.tap[0]) == sizeof(__m256i));
  const Doubles gx = 1.0 - taps.fx;
  const Doubles gy = 1.0 - taps.fy;
  const Doubles weights[4] = {gx * gy, taps.fx * gy, gx * taps.fy, taps.fx * taps.fy};
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const __m128i allLanes = _mm_set1_epi32(-1);
  const __m256d allDoubles = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));

  Doubles colour = {};
  Doubles alpha = {};
  for (int t = 0; t < 4; ++t) {
    // Each lane's tap address, gathered from address 0 (no base).
    __m256i addresses;
    std::memcpy(&addresses, taps.tap[t], sizeof addresses);
    // The masked forms, all lanes on: the plain ones start from an
    // undefined register, which compilers warn about.
    const __m128i words = _mm256_mask_i64gather_epi32(
        _mm_setzero_si128(), static_cast<const int*>(nullptr), addresses, allLanes, 1);
    const __m128i alphaBytes = _mm_and_si128(words, byteMask);
    const __m128i componentBytes =
        _mm_and_si128(_mm_srli_epi32(words, 8 * (1 + kComponent)), byteMask);
    const Doubles tapAlpha = (Doubles)_mm256_cvtepi32_pd(alphaBytes);
    const Doubles component = (Doubles)_mm256_mask_i32gather_pd(
        _mm256_setzero_pd(), kEightBitQuotients.of, componentBytes, allDoubles, sizeof(double));
    // WeightedAlpha, lane by lane; as in WeighLaneTaps no weight test is
    // needed at 8 bits.
    const Doubles wa = (weights[t] * tapAlpha) / 255.0;
    colour += wa * component;
    alpha += wa;
  }
  for (int lane = 0; lane < 4; ++lane) {
    ChannelSample& sample = samples[lane][k];
    sample = {0.0, 0.0, 0.0, alpha[lane]};
    if constexpr (kComponent == 0) sample.red = colour[lane];
    if constexpr (kComponent == 1) sample.green = colour[lane];
    if constexpr (kComponent == 2) sample.blue = colour[lane];
  }
}
