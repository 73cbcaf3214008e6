// The lanes' roads, one row per instruction set, and the choice among them
// for the processor at hand. Adding an instruction set is a row here and its
// code behind the compiler's test for it (x86_roads.h for x86-64's).
#pragma once

#include <vector>

// How the lane sampler and compositors go: pixels side by side, and whether
// the taps are read by gathers (only with 4 or 8 lanes).
struct LaneRoad {
  int lanes;
  bool gatherTaps;
};

// The road the plan takes on this processor.
LaneRoad ChosenLaneRoad();

// Every road this processor can take, widest first: each instruction set it
// has, with and without gathers where that set has them; the random tests
// try each.
std::vector<LaneRoad> LaneRoadsOfThisProcessor();

// Whether this processor has an instruction set of `lanes` lanes: the
// lane-width tests of the compositors and quotients ask it.
bool ProcessorHasLanes(int lanes);
