// The steps the x86 folders share in form: the inside test and the tap
// addresses in the folder's own vectors, the taps read by its gathers.
// Included by an x86 folder's lane_backend.cpp after its gathered_taps.h,
// whose functions of kLanes lanes it calls.
#pragma once

#include "engine/fast/kernels/lane_kernels.h"

template <int kLanes>
struct VectorAddressSteps {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Words = typename LaneVectors<kLanes>::Words;

  __attribute__((always_inline)) static Doubles FloorLanes(const Doubles& x) {
    return FloorInVectors(x);
  }

  __attribute__((always_inline)) static Words RowOffsets(const Words& index, int64_t rowBytes) {
    return RowOffsetsInVectors(index, rowBytes);
  }

  __attribute__((always_inline)) static bool AllLanesInside(const AffineRow& row, const Doubles& sx,
                                                            const Doubles& sy) {
    return AllLanesInsideInVectors(row, sx, sy);
  }

  template <class Pixel>
  __attribute__((always_inline)) static void LocateTaps(const Doubles& sx, const Doubles& sy,
                                                        const DirectSource& direct,
                                                        LaneTaps<kLanes, Pixel>& taps) {
    LocateTapsInVectors<Pixel>(sx, sy, direct, taps);
  }

  template <class Pixel, int kComponent, bool kNeighbours>
  __attribute__((always_inline)) static void WeighGatheredTaps(const LaneTaps<kLanes, Pixel>& taps,
                                                               Doubles& colour, Doubles& alpha) {
    ::WeighGatheredTaps<Pixel, kComponent, kNeighbours>(taps, colour, alpha);
  }
};
