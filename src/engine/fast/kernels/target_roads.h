// Which instruction sets' folders the compiler's target builds: the x86-64
// ones (AVX2, AVX-512F; chosen at run time) or the arm64 one (NEON, which
// every arm64 processor has). Each folder's flags.cmake names the same
// processors for the build. The two-lane portable road is everyone's.
#pragma once

#if defined(__x86_64__)
#define PRISMDRIFTER_X86_ROADS 1
#else
#define PRISMDRIFTER_X86_ROADS 0
#endif

#if defined(__aarch64__)
#define PRISMDRIFTER_ARM64_ROADS 1
#else
#define PRISMDRIFTER_ARM64_ROADS 0
#endif
