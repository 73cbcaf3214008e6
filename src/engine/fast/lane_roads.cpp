#include "engine/fast/lane_roads.h"

#include "engine/fast/kernels/x86_roads.h"

namespace {

struct InstructionSet {
  const char* name;
  int lanes;
  bool hasGathers;
  bool (*present)();
  // Whether its gathers read the lanes' taps faster than one read per tap.
  bool (*gathersPay)();
};

bool Always() { return true; }
bool Never() { return false; }

#if PRISMDRIFTER_X86_ROADS
bool HasAvx512f() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}

// The four-lane road reads 8-bit quotients with fused multiply-adds.
bool HasAvx2AndFma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// On AMD processors gathers do not pay: on a Zen 4 EPYC the general path
// took 1.4 to 1.7 times as long with gathers as with the taps read one by
// one, at both AVX2 and AVX-512 width. Intel processors keep the gathers.
bool IsIntel() {
  __builtin_cpu_init();
  return __builtin_cpu_is("intel");
}
#endif

// Widest first: the plan takes the first this processor has. The last row
// is every processor's: two doubles, an SSE2 register on x86-64 and a NEON
// one on arm64, from the compiler's portable vectors.
constexpr InstructionSet kInstructionSets[] = {
#if PRISMDRIFTER_X86_ROADS
    {"AVX-512F", 8, true, HasAvx512f, IsIntel},
    {"AVX2 and FMA", 4, true, HasAvx2AndFma, IsIntel},
#endif
    {"two doubles (SSE2, NEON)", 2, false, Always, Never},
};

}  // namespace

LaneRoad ChosenLaneRoad() {
  for (const InstructionSet& set : kInstructionSets) {
    if (set.present()) return {set.lanes, set.hasGathers && set.gathersPay()};
  }
  return {2, false};
}

bool ProcessorHasLanes(int lanes) {
  for (const InstructionSet& set : kInstructionSets) {
    if (set.lanes == lanes && set.present()) return true;
  }
  return false;
}

std::vector<LaneRoad> LaneRoadsOfThisProcessor() {
  std::vector<LaneRoad> roads;
  for (const InstructionSet& set : kInstructionSets) {
    if (!set.present()) continue;
    if (set.hasGathers) roads.push_back({set.lanes, true});
    roads.push_back({set.lanes, false});
  }
  return roads;
}
