// The 8-bit quotients by 255 of four lanes, in pairs of NEON registers with
// their fused multiply-add.
#pragma once

#if !defined(__aarch64__)
#error "compiled only for arm64"
#endif

#include <arm_neon.h>

#include "engine/fast/rows/word_taps.h"

inline void QuotientsBy255(const LaneVectors<4>::Doubles& c, LaneVectors<4>::Doubles& quotient) {
  using Doubles = LaneVectors<4>::Doubles;
  using Half = LaneVectors<2>::Doubles;
  QuotientsBy255Using(c, quotient, [](const Doubles& a, const Doubles& b, const Doubles& addend) {
    // vfmaq_f64(addend, a, b) is addend + a x b, rounded once.
    const Half low = (Half)vfmaq_f64((float64x2_t)__builtin_shufflevector(addend, addend, 0, 1),
                                     (float64x2_t)__builtin_shufflevector(a, a, 0, 1),
                                     (float64x2_t)__builtin_shufflevector(b, b, 0, 1));
    const Half high = (Half)vfmaq_f64((float64x2_t)__builtin_shufflevector(addend, addend, 2, 3),
                                      (float64x2_t)__builtin_shufflevector(a, a, 2, 3),
                                      (float64x2_t)__builtin_shufflevector(b, b, 2, 3));
    return Doubles(__builtin_shufflevector(low, high, 0, 1, 2, 3));
  });
}
