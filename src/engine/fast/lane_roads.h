// The lanes' roads: one row per instruction set, widest first, with the
// rules its code follows and the measurements behind them, and the choice
// among them for the processor at hand. Adding an instruction set is a
// folder of its code under kernels/ (kernels/README.md) and a row here.
#pragma once

#include <vector>

#include "engine/fast/kernels/target_roads.h"

struct LaneBackend;

// The facts of an instruction set that the plan and each road's code go by.
// Its folder's code reads its row when it is compiled, the plan when it
// chooses.
struct LaneRoadRow {
  // The folder of its code under kernels/, which finds its row by it.
  const char* folder;
  const char* name;
  int lanes;
  // Whether this processor has the set, and whether its gathers read the
  // lanes' taps faster than one read per tap (null: it has no gathers).
  bool (*present)();
  bool (*gathersPay)();
  // Its roads: the taps read one by one, and by gathers (null without).
  const LaneBackend* oneByOne;
  const LaneBackend* gathered;
  // 8- and 16-bit taps read as whole words and their fields parted in
  // vectors, where gathers do not read them (word_taps.h).
  bool wordTaps;
  // Float taps read as whole pixels and shuffled (word_taps.h).
  bool floatPixels;
  // Without gathers, the taps 32 pixels on asked of memory ahead: along a
  // turned row they cross source rows faster than the processor's own
  // prefetcher follows.
  bool prefetchTaps;
  // Rows of whole shifts at float on these lanes; else on two.
  bool floatShiftRows;
  // Whether the plan may take these roads: only once they were timed
  // faster than the rows below on real processors. The tests try every
  // road of the processor whatever this says.
  bool planTakes;
};

// The rows' processor tests (lane_roads.cpp) and each folder's roads
// (kernels/<folder>/lane_backend.cpp).
bool EveryProcessor();
namespace lanes_portable {
extern const LaneBackend kOneByOne;
}
#if PRISMDRIFTER_ARM64_ROADS
namespace lanes_arm64_neon {
extern const LaneBackend kOneByOne;
}
#endif
#if PRISMDRIFTER_X86_ROADS
bool HasAvx512f();
bool HasAvx2AndFma();
bool IsIntel();
namespace lanes_x86_avx2 {
extern const LaneBackend kOneByOne, kGathered;
}
namespace lanes_x86_avx512 {
extern const LaneBackend kOneByOne, kGathered;
}
#endif

// Widest first: the plan takes the first this processor has that it may
// take.
inline constexpr LaneRoadRow kLaneRoads[] = {
#if PRISMDRIFTER_X86_ROADS
    // Gathers pay on Intel processors only: on a Zen 4 EPYC the general
    // path took 1.4 to 1.7 times as long with gathers as with the taps read
    // one by one, at both AVX2 and AVX-512 width.
    // Float pixels whole, and the taps prefetched: General at 4K on that
    // Zen 4, 16-bit 158 -> 141 ms, float 188 -> 177 ms.
    {"x86_avx512", "AVX-512F", 8, HasAvx512f, IsIntel, &lanes_x86_avx512::kOneByOne,
     &lanes_x86_avx512::kGathered, /*wordTaps*/ true, /*floatPixels*/ true,
     /*prefetchTaps*/ true, /*floatShiftRows*/ true, /*planTakes*/ true},
    // Float pixels field by field: whole, General float at 4K took 235
    // and 229 ms against 212 and 205, the shuffles that part four pixels
    // costing more than the reads they save. Prefetching on that EPYC:
    // General 8-bit at 4K about 7 % faster, 16-bit about a fifth, float
    // about a tenth. Float rows of whole shifts on two lanes: four counted
    // fewer instructions (76.1 against 82.7 a pixel) but were no faster (61
    // against 62 ms at 4K), bound by the bytes they move.
    {"x86_avx2", "AVX2 and FMA", 4, HasAvx2AndFma, IsIntel, &lanes_x86_avx2::kOneByOne,
     &lanes_x86_avx2::kGathered, /*wordTaps*/ true, /*floatPixels*/ false,
     /*prefetchTaps*/ true, /*floatShiftRows*/ false, /*planTakes*/ true},
#endif
#if PRISMDRIFTER_ARM64_ROADS
    // Four doubles in pairs of NEON registers, taps field by field at float
    // and as whole words otherwise (8-bit quotients with NEON's fused
    // multiply-add). Tested bit for bit under qemu, whose timings say
    // nothing of a processor's: not taken by the plan until timed on arm64
    // hardware against two lanes.
    {"arm64_neon", "NEON, four lanes", 4, EveryProcessor, nullptr, &lanes_arm64_neon::kOneByOne,
     nullptr, /*wordTaps*/ true, /*floatPixels*/ false, /*prefetchTaps*/ false,
     /*floatShiftRows*/ true, /*planTakes*/ false},
#endif
    // Every processor's: two doubles, an SSE2 register on x86-64 and a NEON
    // one on arm64, from the compiler's portable vectors. Its taps field by
    // field (8-bit words would need a fused multiply-add for their
    // quotients, which SSE2 lacks).
    {"portable", "two doubles (SSE2, NEON)", 2, EveryProcessor, nullptr, &lanes_portable::kOneByOne,
     nullptr, /*wordTaps*/ false, /*floatPixels*/ false, /*prefetchTaps*/ false,
     /*floatShiftRows*/ true, /*planTakes*/ true},
};

// The row of the folder `folder`: its code's rules when it is compiled.
constexpr const LaneRoadRow& LaneRoadOfFolder(const char* folder) {
  for (const LaneRoadRow& row : kLaneRoads) {
    int i = 0;
    while (row.folder[i] != '\0' && row.folder[i] == folder[i]) ++i;
    if (row.folder[i] == folder[i]) return row;
  }
  // Not a constant expression: a folder without a row does not compile.
  throw "no row in kLaneRoads for this folder";
}

// The road the plan takes on this processor.
const LaneBackend& ChosenLaneRoad();

// Every road this processor can take, widest first: each instruction set it
// has, with gathers (where that set has them) and without; the random
// tests try each.
std::vector<const LaneBackend*> LaneRoadsOfThisProcessor();
