// Whether the compiler targets x86-64, where the four- and eight-lane roads
// (AVX2, AVX-512F; intrinsics of immintrin.h, chosen at run time) exist.
// Elsewhere the plan keeps to two lanes of the compiler's portable vectors.
#pragma once

#if defined(__x86_64__)
#define PRISMDRIFTER_X86_ROADS 1
#else
#define PRISMDRIFTER_X86_ROADS 0
#endif
