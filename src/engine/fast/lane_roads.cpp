/*
 * Tests the processor at run time and walks kLaneRoads in order, either stopping at the first row
 * the plan may take or collecting the roads of each row present.
 */
#include "engine/fast/lane_roads.h"

#include <iterator>

bool EveryProcessor() { return true; }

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

bool IsIntel() {
  __builtin_cpu_init();
  return __builtin_cpu_is("intel");
}
#endif

const LaneBackend& ChosenLaneRoad() {
  for (const LaneRoadRow& row : kLaneRoads) {
    if (!row.planTakes || !row.present()) continue;
    // gathersPay is null in the rows where gathered is, so gathered must be tested first.
    return row.gathered && row.gathersPay() ? *row.gathered : *row.oneByOne;
  }
  // The last row is every processor's.
  return *kLaneRoads[std::size(kLaneRoads) - 1].oneByOne;
}

std::vector<const LaneBackend*> LaneRoadsOfThisProcessor() {
  std::vector<const LaneBackend*> roads;
  for (const LaneRoadRow& row : kLaneRoads) {
    if (!row.present()) continue;
    // gathersPay is not asked here: with AVX2 and FMA but no AVX-512F the list is AVX2 gathered,
    // AVX2 one by one, portable.
    if (row.gathered) roads.push_back(row.gathered);
    roads.push_back(row.oneByOne);
  }
  return roads;
}
