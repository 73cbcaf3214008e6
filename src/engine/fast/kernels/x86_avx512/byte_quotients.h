// The 8-bit quotients by 255 of eight lanes, in AVX-512 registers.
#pragma once

#if !defined(__AVX512F__)
#error "compiled only with its folder's flags (-mavx512f)"
#endif

#include <immintrin.h>

#include "engine/fast/rows/word_taps.h"

inline void QuotientsBy255(const LaneVectors<8>::Doubles& c, LaneVectors<8>::Doubles& quotient) {
  using Doubles = LaneVectors<8>::Doubles;
  QuotientsBy255Using(c, quotient, [](const Doubles& a, const Doubles& b, const Doubles& addend) {
    return (Doubles)_mm512_fmadd_pd((__m512d)a, (__m512d)b, (__m512d)addend);
  });
}
