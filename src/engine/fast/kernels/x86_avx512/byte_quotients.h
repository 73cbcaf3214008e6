// The 8-bit quotients by 255 of eight lanes, in AVX-512 registers.
#pragma once

#include "engine/fast/kernels/x86_roads.h"
#if PRISMDRIFTER_X86_ROADS

#include <immintrin.h>

#include "engine/fast/rows/lane_sampler.h"

// QuotientsBy255 of x86_avx2/byte_quotients.h on eight lanes; only
// called where the processor has AVX-512F.
__attribute__((target("avx512f"))) inline void QuotientsBy255(const LaneVectors<8>::Doubles& c,
                                                              LaneVectors<8>::Doubles& quotient) {
  const __m512d divisor = _mm512_set1_pd(255.0);
  const __m512d reciprocal = _mm512_set1_pd(1.0 / 255.0);
  const __m512d estimate = _mm512_mul_pd((__m512d)c, reciprocal);
  const __m512d remainder = _mm512_fnmadd_pd(estimate, divisor, (__m512d)c);
  quotient = (LaneVectors<8>::Doubles)_mm512_fmadd_pd(remainder, reciprocal, estimate);
}

#endif  // PRISMDRIFTER_X86_ROADS
