// A lane road's code: the row filler's functions that work several pixels
// side by side, of one instruction set, its taps read one by one or by
// gathers. Each set's folder here fills one record per road from
// lane_kernels.h, compiled with that set's flags; the plan holds the one the
// road table (lane_roads.h) chose for the processor.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/channel_compositor.h"
#include "engine/fast/iteration_plan.h"
#include "engine/fast/rows/inside_span.h"
#include "engine/fast/rows/lane_compositor.h"
#include "engine/fast/rows/lane_sampler.h"
#include "engine/pixel_traits.h"

// Where a run's groups of lanes ended, and the pixels they left to the
// per-pixel road (bit i for pixel i of the run): those of groups with a
// coordinate beyond the tap clamp, or not finite.
struct LaneRunEnd {
  int64_t end;
  uint64_t leftToPixels;
};

// Slot of the colour sums kComponent names in the records' tables: 0, 1, 2,
// and 3 for all three.
template <int kComponent>
inline constexpr int kSumSlot = kComponent == kAllComponents ? 3 : kComponent;

// One depth's functions of a road.
template <class Pixel>
struct LaneDepthRoad {
  // Pixels [0, count) of a run (count at most kPlannedRun) of affine
  // channel k sampled into sums, a group of lanes at a time from the first
  // on; by colour-sum slot.
  LaneRunEnd (*sampleLanes[4])(const SplitInfo& info, const AffineRow& row, int64_t firstX,
                               int64_t count, const InsideSpan& inside, const DirectSource& direct,
                               RunSums& sums, int k);
  // Whole-shift sums of `count` pixels whose taps are the consecutive source
  // pixels from `first` on, into channel k's sums from pixel `at` on;
  // returns how many were done. By colour-sum slot.
  int64_t (*sampleShiftedSums[4])(const Pixel* first, int64_t count, RunSums& sums, int k,
                                  int64_t at);
  // Pixels [0, count) of a run from its sums.
  void (*compositeRun)(const SplitInfo& info, const RunSums& sums, int64_t count, Pixel* pixels);
  // A stretch of a plan whose channels are all whole shifts or copies.
  void (*fillShiftedRow)(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                         Pixel* pixels);
  // Two groups of whole-shift pixels (2 x lanes) from their taps, as
  // fillShiftedRow composites them under info's blend and hue mix: for the
  // tests of the lanes.
  void (*compositeShiftedLanes)(const SplitInfo& info, const Pixel* red, const Pixel* green,
                                const Pixel* blue, Pixel* out);
};

// A pixel of doubles that keeps what the compositor hands its store, for the
// tests of the lane compositors: a lane that rounds one step differently
// shows there, where a stored pixel would mostly hide it.
struct UnroundedPixel {
  double alpha, red, green, blue;
};

template <>
struct PixelTraits<UnroundedPixel> {
  static void Store(double a, double r, double g, double b, UnroundedPixel& out) {
    out = {a, r, g, b};
  }
};

// Made once, by the portable road with the build's own flags, as
// channel_compositor.h makes the other depths' compositors.
extern template void CompositePixel<UnroundedPixel>(const SplitInfo&, const ChannelSample (&)[3],
                                                    UnroundedPixel&);

// The taps one group locates, in plain arrays (the lanes' vectors would
// cross the ABI of another width): for the tests of the lanes.
struct LocatedLaneTaps {
  // Whether a tap of any lane is there; only then are the taps and
  // fractions set.
  bool tapThere;
  const PF_Pixel* tap[4][8];
  double fx[8], fy[8];
};

struct LaneBackend {
  const char* name;  // for messages: the instruction set, and whether it gathers
  int lanes;
  bool gathered;
  LaneDepthRoad<PF_Pixel> eightBit;
  LaneDepthRoad<PF_Pixel16> sixteenBit;
  LaneDepthRoad<PF_PixelFloat> floatingPoint;

  // Single steps of the lanes, for their tests. compositeRun into pixels of
  // doubles.
  void (*compositeRunUnrounded)(const SplitInfo& info, const RunSums& sums, int64_t count,
                                UnroundedPixel* pixels);
  // The lanes' inside test of the output columns from `first` on.
  bool (*lanesInside)(const AffineRow& row, int64_t first);
  // The taps of a group with a tap outside the readable area (the lanes'
  // coordinates sx, sy), as the lanes locate them; false beyond the clamp.
  bool (*locateTiledTaps)(const SplitInfo& info, const double* sx, const double* sy,
                          LocatedLaneTaps& taps);
  // The 8-bit quotients by 255 of `lanes` bytes; null where the road reads
  // them from the table.
  void (*quotientsBy255)(const double* bytes, double* quotients);

  template <class Pixel>
  const LaneDepthRoad<Pixel>& Of() const {
    if constexpr (std::is_same_v<Pixel, PF_Pixel>) return eightBit;
    if constexpr (std::is_same_v<Pixel, PF_Pixel16>) return sixteenBit;
    if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) return floatingPoint;
  }
};

namespace lanes_portable {
// The two-lane road's rows of whole shifts, which roads whose row keeps
// float rows off their own lanes take too (LaneRoadRow::floatShiftRows).
template <class Pixel>
void FillShiftedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                    Pixel* pixels);
}  // namespace lanes_portable
