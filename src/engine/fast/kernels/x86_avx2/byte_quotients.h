// The 8-bit quotients by 255 of four lanes, in AVX2 registers with FMA.
#pragma once

#if !defined(__AVX2__) || !defined(__FMA__)
#error "compiled only with its folder's flags (-mavx2 -mfma)"
#endif

#include <immintrin.h>

#include "engine/fast/rows/word_taps.h"

inline void QuotientsBy255(const LaneVectors<4>::Doubles& c, LaneVectors<4>::Doubles& quotient) {
  using Doubles = LaneVectors<4>::Doubles;
  QuotientsBy255Using(c, quotient, [](const Doubles& a, const Doubles& b, const Doubles& addend) {
    return (Doubles)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)addend);
  });
}
