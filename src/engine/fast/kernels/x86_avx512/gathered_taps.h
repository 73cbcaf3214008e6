// The taps of eight lanes read by AVX-512 gathers: gathered_taps.h's steps
// on vectors twice as wide. The same values reach the same operations, so
// each sample keeps its bits. Only called where the processor has AVX-512F.
#pragma once

#if !defined(__AVX512F__)
#error "compiled only with its folder's flags (-mavx512f)"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/fast/rows/lane_sampler.h"

// Every lane on: the masked forms of the intrinsics, which start from
// zeros where the plain ones start from an undefined register (which
// compilers warn about).
inline constexpr __mmask8 kEveryLane = 0xFF;

// FloorLanes of eight lanes in one instruction (rounding towards minus
// infinity, no exception raised).
inline LaneVectors<8>::Doubles FloorInVectors(const LaneVectors<8>::Doubles& x) {
  return (LaneVectors<8>::Doubles)_mm512_maskz_roundscale_pd(
      kEveryLane, (__m512d)x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

// RowOffsetsInVectors of eight lanes.
inline LaneVectors<8>::Words RowOffsetsInVectors(const LaneVectors<8>::Words& index,
                                                 int64_t rowBytes) {
  return (LaneVectors<8>::Words)_mm512_maskz_mul_epi32(kEveryLane, (__m512i)index,
                                                       _mm512_set1_epi64(rowBytes));
}

// LocateTaps<8, Pixel> with the lanes' tap addresses formed in vectors, as
// LocateTapsInVectors forms four.
template <class Pixel>
inline void LocateTapsInVectors(const LaneVectors<8>::Doubles& sx,
                                const LaneVectors<8>::Doubles& sy, const DirectSource& direct,
                                LaneTaps<8, Pixel>& taps) {
  // Inside, the coordinates lie in [0, 2^30): truncation is floor, and a
  // column or row less its origin is a source index, which fits 32 bits.
  const __m256i columns = _mm512_maskz_cvttpd_epi32(kEveryLane, (__m512d)sx);
  const __m256i lines = _mm512_maskz_cvttpd_epi32(kEveryLane, (__m512d)sy);
  taps.fx = sx - (LaneVectors<8>::Doubles)_mm512_maskz_cvtepi32_pd(kEveryLane, columns);
  taps.fy = sy - (LaneVectors<8>::Doubles)_mm512_maskz_cvtepi32_pd(kEveryLane, lines);
  const __m512i u = _mm512_maskz_cvtepi32_epi64(
      kEveryLane,
      _mm256_sub_epi32(columns, _mm256_set1_epi32(static_cast<int32_t>(direct.originX))));
  const __m512i v = _mm512_maskz_cvtepi32_epi64(
      kEveryLane, _mm256_sub_epi32(lines, _mm256_set1_epi32(static_cast<int32_t>(direct.originY))));
  const __m512i stride = _mm512_set1_epi64(direct.rowBytes);
  const __m512i upper =
      _mm512_add_epi64(_mm512_add_epi64(_mm512_set1_epi64(reinterpret_cast<int64_t>(direct.data)),
                                        _mm512_maskz_mul_epi32(kEveryLane, v, stride)),
                       _mm512_maskz_slli_epi64(kEveryLane, u,
                                               sizeof(Pixel) == 4   ? 2
                                               : sizeof(Pixel) == 8 ? 3
                                                                    : 4));
  const __m512i lower = _mm512_add_epi64(upper, stride);
  const __m512i next = _mm512_set1_epi64(sizeof(Pixel));
  static_assert(sizeof(taps.tap[0]) == sizeof(__m512i));
  const __m512i addresses[4] = {upper, _mm512_add_epi64(upper, next), lower,
                                _mm512_add_epi64(lower, next)};
  for (int t = 0; t < 4; ++t) std::memcpy(taps.tap[t], &addresses[t], sizeof addresses[t]);
}

// The lanes' inside test on eight lanes (AllLanesInside), in mask
// registers.
inline bool AllLanesInsideInVectors(const AffineRow& row, const LaneVectors<8>::Doubles& sx,
                                    const LaneVectors<8>::Doubles& sy) {
  const __m512d x = (__m512d)sx, y = (__m512d)sy;
  __mmask8 inside = _mm512_cmp_pd_mask(x, _mm512_set1_pd(row.left), _CMP_GE_OQ);
  inside = _mm512_mask_cmp_pd_mask(inside, x, _mm512_set1_pd(row.lastLeft), _CMP_LT_OQ);
  inside = _mm512_mask_cmp_pd_mask(inside, y, _mm512_set1_pd(row.top), _CMP_GE_OQ);
  inside = _mm512_mask_cmp_pd_mask(inside, y, _mm512_set1_pd(row.lastTop), _CMP_LT_OQ);
  return inside == 0xFF;
}

// Alpha and component kComponent of eight 8-bit pixels held in `words`, as
// EightBitTaps reads four.
template <int kComponent>
inline void EightBitTaps(const __m256i& words, LaneVectors<8>::Doubles& tapAlpha,
                         LaneVectors<8>::Doubles& component) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i componentBytes =
      _mm256_and_si256(_mm256_srli_epi32(words, 8 * (1 + kComponent)), byteMask);
  tapAlpha = (LaneVectors<8>::Doubles)_mm512_maskz_cvtepi32_pd(kEveryLane,
                                                               _mm256_and_si256(words, byteMask));
  component = (LaneVectors<8>::Doubles)_mm512_mask_i32gather_pd(
      _mm512_setzero_pd(), kEveryLane, componentBytes, kEightBitQuotients.of, sizeof(double));
}

// Alpha and component kComponent of one tap of eight lanes, as GatherTap
// reads them for four.
template <class Pixel, int kComponent>
inline void GatherTap(const __m512i& addresses, LaneVectors<8>::Doubles& tapAlpha,
                      LaneVectors<8>::Doubles& component) {
  using Doubles = LaneVectors<8>::Doubles;
  if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
    EightBitTaps<kComponent>(
        _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), kEveryLane, addresses, nullptr, 1),
        tapAlpha, component);
  } else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
    // Alpha and red share the first 32 bits, green and blue the second.
    const __m256i shortMask = _mm256_set1_epi32(0xFFFF);
    const __m256i first =
        _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), kEveryLane, addresses, nullptr, 1);
    const __m256i value = kComponent == 0
                              ? _mm256_srli_epi32(first, 16)
                              : _mm512_mask_i64gather_epi32(
                                    _mm256_setzero_si256(), kEveryLane,
                                    _mm512_add_epi64(addresses, _mm512_set1_epi64(4)), nullptr, 1);
    const __m256i shorts =
        kComponent == 2 ? _mm256_srli_epi32(value, 16) : _mm256_and_si256(value, shortMask);
    tapAlpha = (Doubles)_mm512_maskz_cvtepi32_pd(kEveryLane, _mm256_and_si256(first, shortMask));
    component = (Doubles)_mm512_maskz_cvtepi32_pd(kEveryLane, shorts) * 0x1p-15;
  } else {
    const __m256 alphas =
        _mm512_mask_i64gather_ps(_mm256_setzero_ps(), kEveryLane, addresses, nullptr, 1);
    const __m256 components = _mm512_mask_i64gather_ps(
        _mm256_setzero_ps(), kEveryLane,
        _mm512_add_epi64(addresses, _mm512_set1_epi64(4 * (1 + kComponent))), nullptr, 1);
    tapAlpha = (Doubles)_mm512_maskz_cvtps_pd(kEveryLane, alphas);
    component = (Doubles)_mm512_maskz_cvtps_pd(kEveryLane, components);
  }
}

// WeighLaneTaps<8, Pixel, kComponent> with each tap read by gathers;
// kNeighbours as for four lanes.
template <class Pixel, int kComponent, bool kNeighbours = false>
inline void WeighGatheredTaps(const LaneTaps<8, Pixel>& taps, LaneVectors<8>::Doubles& colour,
                              LaneVectors<8>::Doubles& alpha) {
  static_assert(kComponent >= 0 && kComponent <= 2);
  using Doubles = LaneVectors<8>::Doubles;
  Doubles weights[4];
  LaneTapWeights(taps.fx, taps.fy, weights);

  // At 8 bits with neighbours: taps 0 and 1 of each lane in one 64-bit
  // gather, taps 2 and 3 in another, parted into each tap's eight words.
  __m256i pairWords[4];
  if constexpr (kNeighbours && std::is_same_v<Pixel, PF_Pixel>) {
    for (int t = 0; t < 4; t += 2) {
      __m512i addresses;
      std::memcpy(&addresses, taps.tap[t], sizeof addresses);
      const __m512i pairs =
          _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), kEveryLane, addresses, nullptr, 1);
      pairWords[t] = _mm512_maskz_cvtepi64_epi32(kEveryLane, pairs);
      pairWords[t + 1] =
          _mm512_maskz_cvtepi64_epi32(kEveryLane, _mm512_maskz_srli_epi64(kEveryLane, pairs, 32));
    }
  }
  colour = Doubles{};
  alpha = Doubles{};
  for (int t = 0; t < 4; ++t) {
    Doubles tapAlpha, component;
    if constexpr (kNeighbours && std::is_same_v<Pixel, PF_Pixel>) {
      EightBitTaps<kComponent>(pairWords[t], tapAlpha, component);
    } else {
      __m512i addresses;
      std::memcpy(&addresses, taps.tap[t], sizeof addresses);
      GatherTap<Pixel, kComponent>(addresses, tapAlpha, component);
    }
    AddLaneTap<Pixel>(weights[t], tapAlpha, component, colour, alpha);
  }
}
