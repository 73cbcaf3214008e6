// The 8-bit quotients by 255 of four lanes, in AVX2 registers with FMA.
#pragma once

#include "engine/fast/kernels/x86_roads.h"
#if PRISMDRIFTER_X86_ROADS

#include <immintrin.h>

#include "engine/fast/rows/lane_sampler.h"

// c / 255 for each whole c in [0, 255], the correctly rounded quotient the
// division (and kEightBitQuotients) gives: the product by the rounded
// reciprocal is off by one unit in the last place for 24 of the 256 values,
// and one correction step mends it. The remainder c - 255q is exact in a
// fused multiply-add, and q + remainder x (1/255), rounded once, is the
// correctly rounded quotient (Markstein's theorem: q is within one unit of
// c / 255, the reciprocal within half a unit of 1/255, nothing underflows).
// A test checks all 256 values on each width. Only called where the
// processor has AVX2 and FMA.
__attribute__((target("avx2,fma"))) inline void QuotientsBy255(const LaneVectors<4>::Doubles& c,
                                                               LaneVectors<4>::Doubles& quotient) {
  const __m256d divisor = _mm256_set1_pd(255.0);
  const __m256d reciprocal = _mm256_set1_pd(1.0 / 255.0);
  const __m256d estimate = _mm256_mul_pd((__m256d)c, reciprocal);
  const __m256d remainder = _mm256_fnmadd_pd(estimate, divisor, (__m256d)c);
  quotient = (LaneVectors<4>::Doubles)_mm256_fmadd_pd(remainder, reciprocal, estimate);
}

#endif  // PRISMDRIFTER_X86_ROADS
