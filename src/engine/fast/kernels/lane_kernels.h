// The row filler's functions that work several pixels side by side, written
// once over an instruction set's own steps, and the LaneBackend records made
// of them. Only each set's folder includes this, in its lane_backend.cpp,
// compiled with that set's flags. The set's steps come as a type K:
//
//   K::kRow                      its row of the road table (lane_roads.h)
//   K::AllLanesInside(row, sx, sy)
//                                the lanes' inside test: whether all four
//                                taps of every lane lie in the readable area
//   K::LocateTaps<Pixel>(sx, sy, direct, taps)
//                                the taps of lanes that pass it
//   K::FloorLanes(x), K::RowOffsets(index, rowBytes)
//                                floor of every lane; each lane's index in
//                                [0, 2^31) times a 32-bit row stride, in 64
//                                bits (tiled_lane_taps.h)
//   K::WeighGatheredTaps<Pixel, kComponent, kNeighbours>(taps, colour, alpha)
//                                where kRow.gathered: WeighLaneTaps by gathers
//   QuotientsBy255 of its width  where kRow.wordTaps (word_taps.h)
//
// Each lane does exactly the scalar road's operations, so every road gives
// every pixel the same bits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/fast/kernels/lane_backend.h"
#include "engine/fast/lane_roads.h"
#include "engine/fast/planned_pixel.h"
#include "engine/fast/rows/inside_span.h"
#include "engine/fast/rows/lane_compositor.h"
#include "engine/fast/rows/lane_sampler.h"
#include "engine/fast/rows/opaque_merge.h"
#include "engine/fast/rows/own_colour_lanes.h"
#include "engine/fast/rows/shifted_lanes.h"
#include "engine/fast/rows/shifted_rows.h"
#include "engine/fast/rows/tiled_lane_taps.h"
#include "engine/fast/rows/word_taps.h"

// The steps of a set with no vector code of its own for them: the inside
// test in the compiler's vectors, each tap located lane by lane.
template <int kLanes>
struct LaneByLaneSteps {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Words = typename LaneVectors<kLanes>::Words;

  __attribute__((always_inline)) static Doubles FloorLanes(const Doubles& x) {
    return ::FloorLanes(x);
  }

  __attribute__((always_inline)) static Words RowOffsets(const Words& index, int64_t rowBytes) {
    return RowOffsetsOfLanes(index, rowBytes);
  }

  __attribute__((always_inline)) static bool AllLanesInside(const AffineRow& row, const Doubles& sx,
                                                            const Doubles& sy) {
    return ::AllLanesInside<kLanes>(row, sx, sy);
  }

  template <class Pixel>
  __attribute__((always_inline)) static void LocateTaps(const Doubles& sx, const Doubles& sy,
                                                        const DirectSource& direct,
                                                        LaneTaps<kLanes, Pixel>& taps) {
    LocateDirectTaps<kLanes>(sx, sy, direct, taps);
  }
};

template <class K>
struct LaneKernels {
  static constexpr LaneRoadRow kRow = K::kRow;
  static constexpr int kLanes = kRow.lanes;
  using Doubles = typename LaneVectors<kLanes>::Doubles;

  // How many pixels ahead the lanes ask for their taps: four groups of
  // eight lanes, eight of four.
  static constexpr int64_t kPrefetchAhead = 32;

  // Asks memory for the upper and lower taps of the first and last of the
  // lanes whose taps all lie in the readable area, located as their taps
  // are.
  template <class Pixel>
  __attribute__((always_inline)) static void PrefetchTaps(const Doubles& sx, const Doubles& sy,
                                                          const DirectSource& direct) {
    LaneTaps<kLanes, Pixel> taps;
    K::template LocateTaps<Pixel>(sx, sy, direct, taps);
    for (int lane : {0, kLanes - 1}) {
      __builtin_prefetch(taps.tap[0][lane]);
      __builtin_prefetch(taps.tap[2][lane]);
    }
  }

  // LaneBackend::sampleLanes: groups with all taps in the readable area
  // read them directly, others locate their taps on whole lanes
  // (tiled_lane_taps.h); a group with a coordinate beyond the clamp is left
  // to the per-pixel road. Groups within `inside` (output columns whose taps
  // InsideColumns found inside) skip the inside test. The taps are read by gathers where kGathers
  // (one colour sum), as words or whole pixels where the row says so (word_taps.h), field by field
  // otherwise.
  template <class Pixel, int kComponent, bool kGathers>
  static LaneRunEnd SampleLanes(const SplitInfo& info, const AffineRow& rowOfMap, int64_t firstX,
                                int64_t count, const InsideSpan& inside, const DirectSource& source,
                                RunSums& sums, int k) {
    static_assert(!kGathers || kComponent != kAllComponents);
    constexpr int kSums = kLaneSums<kComponent>;
    constexpr bool kFloat = std::is_same_v<Pixel, PF_PixelFloat>;
    constexpr bool kWords = kRow.wordTaps && !kFloat;
    constexpr bool kFloatPixels = kRow.floatPixels && kFloat;
    // The map and the source by value, copies no store of a sum may touch:
    // held by reference, they were loaded and broadcast again for every
    // group.
    const AffineRow row = rowOfMap;
    const DirectSource direct = source;
    const LaneTiling tiling = LaneTilingOf(info);  // for the groups outside
    const int64_t insideFirst = std::clamp(inside.first - firstX, int64_t{0}, count);
    const int64_t insideEnd = std::clamp(inside.end - firstX, insideFirst, count);
    // The lanes' pixel centres, kLanes on per group: whole steps on values
    // far below 2^52 are exact, so each is PixelCentre of its column.
    Doubles X;
    for (int lane = 0; lane < kLanes; ++lane) X[lane] = PixelCentre(firstX) + lane;
    // How far the source coordinates move while the output pixel moves
    // kPrefetchAhead on along the row.
    const double aheadX = static_cast<double>(kPrefetchAhead) * row.m00;
    const double aheadY = static_cast<double>(kPrefetchAhead) * row.m10;
    uint64_t leftToPixels = 0;
    int64_t i = 0;
    for (; i + kLanes <= count; i += kLanes, X += static_cast<double>(kLanes)) {
      Doubles sx, sy;
      SourceCoordinateOf(row.m00, X, row.m01Y, row.tx, sx);
      SourceCoordinateOf(row.m10, X, row.m11Y, row.ty, sy);
      LaneTaps<kLanes, Pixel> taps;
      const bool knownInside = i >= insideFirst && i + kLanes <= insideEnd;
      const bool located = knownInside || K::AllLanesInside(row, sx, sy);
      if constexpr (kRow.prefetchTaps && !kGathers) {
        // The taps of the group kPrefetchAhead pixels on, located from this
        // group's coordinates moved on: not exact, but a prefetch is only a
        // hint. Only where the group ahead lies in the inside span, so that
        // the addresses lie in the source or a pixel or a row beside it (a
        // prefetch never faults).
        const int64_t ahead = firstX + i + kPrefetchAhead;
        if (ahead >= inside.first && ahead + kLanes <= inside.end) {
          PrefetchTaps<Pixel>(sx + aheadX, sy + aheadY, direct);
        }
      } else {
        (void)aheadX;
        (void)aheadY;
      }
      Doubles colour[kSums], alpha;
      if (located) {
        K::template LocateTaps<Pixel>(sx, sy, direct, taps);
        if constexpr (kGathers) {
          K::template WeighGatheredTaps<Pixel, kComponent, true>(taps, colour[0], alpha);
        } else if constexpr (kWords) {
          WeighWordTaps<kLanes, Pixel, kComponent, true>(taps, colour, alpha);
        } else if constexpr (kFloatPixels) {
          WeighFloatPixelTaps<kLanes, kComponent>(taps, colour, alpha);
        } else {
          WeighLaneTaps<kLanes, Pixel, kComponent>(taps, colour, alpha);
        }
      } else if (const TiledGroup tiled = LocateTiledLaneTaps<kLanes, K>(tiling, sx, sy, taps);
                 tiled == TiledGroup::kNoTapThere) {
        for (Doubles& sum : colour) sum = Doubles{};
        alpha = Doubles{};
      } else if (tiled == TiledGroup::kLocated) {
        if constexpr (kGathers) {
          K::template WeighGatheredTaps<Pixel, kComponent, false>(taps, colour[0], alpha);
        } else if constexpr (kWords) {
          WeighWordTaps<kLanes, Pixel, kComponent, false>(taps, colour, alpha);
        } else if constexpr (kFloatPixels) {
          WeighFloatPixelTaps<kLanes, kComponent>(taps, colour, alpha);
        } else {
          WeighLaneTaps<kLanes, Pixel, kComponent>(taps, colour, alpha);
        }
      } else {
        leftToPixels |= ((uint64_t{1} << kLanes) - 1) << i;
        continue;
      }
      for (int s = 0; s < kSums; ++s) {
        std::memcpy(&sums.colour[k][LaneSumComponent<kComponent>(s)][i], &colour[s],
                    sizeof(Doubles));
      }
      std::memcpy(&sums.alpha[k][i], &alpha, sizeof alpha);
    }
    return {i, leftToPixels};
  }

  // LaneBackend::sampleShiftedSums: each sum 0 plus one term, as
  // AddWeightedPixel adds a tap of weight 1.
  template <class Pixel, int kComponent>
  static int64_t SampleShiftedSums(const Pixel* first, int64_t count, RunSums& sums, int k,
                                   int64_t at) {
    int64_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      const Doubles zero = {};
      constexpr int kSums = kLaneSums<kComponent>;
      Doubles wa, component[kSums];
      ShiftedTapValues<kLanes, Pixel, kComponent>(first + i, wa, component);
      for (int s = 0; s < kSums; ++s) {
        const Doubles colour = zero + wa * component[s];
        std::memcpy(&sums.colour[k][LaneSumComponent<kComponent>(s)][at + i], &colour,
                    sizeof colour);
      }
      const Doubles alpha = zero + wa;
      std::memcpy(&sums.alpha[k][at + i], &alpha, sizeof alpha);
    }
    return i;
  }

  template <class Pixel>
  static void CompositeRun(const SplitInfo& info, const RunSums& sums, int64_t count,
                           Pixel* pixels) {
    CompositeRunSums<kLanes>(info, sums, count, pixels);
  }

  // The direct run of whole shifts, over output columns [x, end) of a row
  // that starts at firstX: channel k's tap of column x is
  // rows[k][x + offsets[k]], none null. In blocks of pixels: the opaque
  // stretches of a block are merged at once (not with a hue mix); from the
  // first stretch that is not, the block is composited kLanes pixels at a
  // time. The last few pixels are done one by one.
  template <class Pixel>
  __attribute__((always_inline)) static void FillDirectRun(const IterationPlan& plan,
                                                           const ShiftedCompositing<kLanes>& how,
                                                           const Pixel* const (&rows)[3],
                                                           const int64_t (&offsets)[3], int64_t x,
                                                           int64_t end, int64_t firstX,
                                                           Pixel* pixels) {
    constexpr int64_t kMerged = OpaqueMerge<Pixel>::kPixels;
    constexpr int64_t kBlock = std::max<int64_t>(kLanes, kMerged);
    bool merge = !how.mixed;
    if constexpr (std::is_same_v<Pixel, PF_Pixel>) merge = merge && plan.opaqueColourIsIdentity;
    const bool negative = plan.info->negative;
    // With a hue mix two groups at a time, but for float pixels: those were
    // slower so (by 15 %, though CompositeShiftedGroups does the same).
    if constexpr (!std::is_same_v<Pixel, PF_PixelFloat>) {
      for (; how.mixed && x + 2 * kLanes <= end; x += 2 * kLanes) {
        CompositeShiftedGroups<kLanes>(how, &rows[0][x + offsets[0]], &rows[1][x + offsets[1]],
                                       &rows[2][x + offsets[2]], &pixels[x - firstX]);
      }
    }
    for (; x + kBlock <= end; x += kBlock) {
      const Pixel* red = &rows[0][x + offsets[0]];
      const Pixel* green = &rows[1][x + offsets[1]];
      const Pixel* blue = &rows[2][x + offsets[2]];
      Pixel* out = &pixels[x - firstX];
      int64_t merged = 0;
      while (merge && merged < kBlock &&
             OpaqueMerge<Pixel>::Merge(red + merged, green + merged, blue + merged, negative,
                                       out + merged)) {
        merged += kMerged;
      }
      for (int64_t i = merged / kLanes * kLanes; i < kBlock; i += kLanes) {
        CompositeShiftedGroup<kLanes>(how, red + i, green + i, blue + i, out + i);
      }
    }
    for (; x < end; ++x) {
      const Pixel* taps[3] = {&rows[0][x + offsets[0]], &rows[1][x + offsets[1]],
                              &rows[2][x + offsets[2]]};
      ShiftedPixelFromTaps<Pixel>(plan, taps, pixels[x - firstX]);
    }
  }

  // LaneBackend::fillShiftedRow: a plan of whole shifts (and copies), with
  // or without a hue mix. Each channel's source row is tiled once for the
  // row. Where every channel's tap column lies in the readable columns,
  // no tap needs tiling or a column test, and each is read at a fixed
  // offset along its row, kLanes pixels composited at once; elsewhere each
  // tap column is tiled. On more than two lanes everything it calls is
  // inlined, so that the pixels composited in vectors take one register
  // each.
  template <class Pixel>
  __attribute__((always_inline)) static void ShiftedRow(const IterationPlan& plan, int64_t firstX,
                                                        int64_t y, int64_t count, Pixel* pixels) {
    const SplitInfo& info = *plan.info;
    const int64_t end = firstX + count;
    if (plan.readable.right <= plan.readable.left) {
      // Nothing readable: there may be no source world to find rows in.
      for (int64_t x = firstX; x < end; ++x) ShiftedPixel(plan, x, y, pixels[x - firstX]);
      return;
    }
    int64_t directFirst = firstX, directEnd = end;
    for (const ChannelPlan& channel : plan.channel) {
      if (channel.route == ChannelRoute::kCopy) continue;
      directFirst = std::max(directFirst, plan.readable.left - channel.shiftX);
      directEnd = std::min(directEnd, plan.readable.right - channel.shiftX);
    }
    if (directFirst >= directEnd) directFirst = directEnd = end;

    const Pixel* sourceRow[3] = {};
    const ChannelPlan* tapChannel[3] = {};  // the channel whose tap each one shows
    // In the direct run, the tap's index in sourceRow is x + columnOffset.
    int64_t columnOffset[3] = {};
    for (int k = 0; k < 3; ++k) {
      const int original =
          plan.channel[k].route == ChannelRoute::kCopy ? info.channel[k].sameAs : k;
      if (original != k) {
        sourceRow[k] = sourceRow[original];
        tapChannel[k] = tapChannel[original];
        columnOffset[k] = columnOffset[original];
      } else {
        sourceRow[k] = ShiftedSourceRow<Pixel>(plan, y + plan.channel[k].shiftY);
        tapChannel[k] = &plan.channel[k];
        columnOffset[k] = plan.channel[k].shiftX - info.sourceOrigin.x;
      }
    }
    ShiftedCompositing<kLanes> how;
    MakeShiftedCompositing(info, how);
    // Pixels [from, to) with each tap located on its own: kLanes at a time,
    // their taps copied side by side (a tap that falls away as kNoPixel,
    // which adds nothing, as no tap adds nothing), and the last few one by
    // one.
    auto locatedPixels = [&](int64_t from, int64_t to) {
      int64_t x = from;
      for (; x + kLanes <= to; x += kLanes) {
        Pixel taps[3][kLanes];
        for (int k = 0; k < 3; ++k) {
          for (int lane = 0; lane < kLanes; ++lane) {
            const Pixel* tap = TapAlongRow(plan, *tapChannel[k], sourceRow[k], x + lane);
            taps[k][lane] = tap ? *tap : kNoPixel<Pixel>;
          }
        }
        CompositeShiftedGroup<kLanes>(how, taps[0], taps[1], taps[2], &pixels[x - firstX]);
      }
      for (; x < to; ++x) {
        const Pixel* taps[3];
        for (int k = 0; k < 3; ++k) taps[k] = TapAlongRow(plan, *tapChannel[k], sourceRow[k], x);
        ShiftedPixelFromTaps<Pixel>(plan, taps, pixels[x - firstX]);
      }
    };

    locatedPixels(firstX, directFirst);
    if (sourceRow[0] && sourceRow[1] && sourceRow[2]) {
      FillDirectRun<Pixel>(plan, how, sourceRow, columnOffset, directFirst, directEnd, firstX,
                           pixels);
    } else {
      locatedPixels(directFirst, directEnd);
    }
    locatedPixels(directEnd, end);
  }

  template <class Pixel>
  static void FillShiftedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                             Pixel* pixels) {
    ShiftedRow<Pixel>(plan, firstX, y, count, pixels);
  }

  template <class Pixel>
  __attribute__((flatten)) static void FillShiftedRowInlined(const IterationPlan& plan,
                                                             int64_t firstX, int64_t y,
                                                             int64_t count, Pixel* pixels) {
    ShiftedRow<Pixel>(plan, firstX, y, count, pixels);
  }

  template <class Pixel>
  static void CompositeShifted(const SplitInfo& info, const Pixel* red, const Pixel* green,
                               const Pixel* blue, Pixel* out) {
    ShiftedCompositing<kLanes> how;
    MakeShiftedCompositing(info, how);
    CompositeShiftedGroups<kLanes>(how, red, green, blue, out);
  }

  // The lanes' coordinates of the output columns from `first` on.
  __attribute__((always_inline)) static void Coordinates(const AffineRow& row, int64_t first,
                                                         Doubles& sx, Doubles& sy) {
    Doubles X;
    for (int lane = 0; lane < kLanes; ++lane) X[lane] = PixelCentre(first + lane);
    SourceCoordinateOf(row.m00, X, row.m01Y, row.tx, sx);
    SourceCoordinateOf(row.m10, X, row.m11Y, row.ty, sy);
  }

  static bool LanesInside(const AffineRow& row, int64_t first) {
    Doubles sx, sy;
    Coordinates(row, first, sx, sy);
    return K::AllLanesInside(row, sx, sy);
  }

  static bool LocateTiledTapsOfArrays(const SplitInfo& info, const double* x, const double* y,
                                      LocatedLaneTaps& located) {
    Doubles sx, sy;
    std::memcpy(&sx, x, sizeof sx);
    std::memcpy(&sy, y, sizeof sy);
    LaneTaps<kLanes, PF_Pixel> taps;
    const TiledGroup tiled = LocateTiledLaneTaps<kLanes, K>(LaneTilingOf(info), sx, sy, taps);
    located.tapThere = tiled == TiledGroup::kLocated;
    if (tiled == TiledGroup::kBeyondClamp) return false;
    if (tiled == TiledGroup::kNoTapThere) return true;
    for (int t = 0; t < 4; ++t) {
      for (int lane = 0; lane < kLanes; ++lane) located.tap[t][lane] = taps.tap[t][lane];
    }
    std::memcpy(located.fx, &taps.fx, sizeof taps.fx);
    std::memcpy(located.fy, &taps.fy, sizeof taps.fy);
    return true;
  }

  static void QuotientsOfArrays(const double* bytes, double* quotients) {
    Doubles c, q;
    std::memcpy(&c, bytes, sizeof c);
    QuotientsBy255(c, q);
    std::memcpy(quotients, &q, sizeof q);
  }

  template <class Pixel, bool kGathered>
  static constexpr LaneDepthRoad<Pixel> DepthRoad() {
    // Gathers read one colour sum: the lanes that sum all three read their
    // taps one by one on every road.
    constexpr bool kFloat = std::is_same_v<Pixel, PF_PixelFloat>;
    LaneDepthRoad<Pixel> road{};
    road.sampleLanes[0] = SampleLanes<Pixel, 0, kGathered>;
    road.sampleLanes[1] = SampleLanes<Pixel, 1, kGathered>;
    road.sampleLanes[2] = SampleLanes<Pixel, 2, kGathered>;
    road.sampleLanes[3] = SampleLanes<Pixel, kAllComponents, false>;
    road.sampleShiftedSums[0] = SampleShiftedSums<Pixel, 0>;
    road.sampleShiftedSums[1] = SampleShiftedSums<Pixel, 1>;
    road.sampleShiftedSums[2] = SampleShiftedSums<Pixel, 2>;
    road.sampleShiftedSums[3] = SampleShiftedSums<Pixel, kAllComponents>;
    road.compositeRun = CompositeRun<Pixel>;
    if constexpr (kFloat && !kRow.floatShiftRows) {
      road.fillShiftedRow = lanes_portable::FillShiftedRow<Pixel>;
    } else if constexpr (kLanes > 2) {
      road.fillShiftedRow = FillShiftedRowInlined<Pixel>;
    } else {
      road.fillShiftedRow = FillShiftedRow<Pixel>;
    }
    road.compositeShiftedLanes = CompositeShifted<Pixel>;
    return road;
  }

  // The road of this set, its taps read by gathers or one by one.
  template <bool kGathered>
  static constexpr LaneBackend Backend(const char* name) {
    LaneBackend backend{};
    backend.name = name;
    backend.lanes = kLanes;
    backend.gathered = kGathered;
    backend.eightBit = DepthRoad<PF_Pixel, kGathered>();
    backend.sixteenBit = DepthRoad<PF_Pixel16, kGathered>();
    backend.floatingPoint = DepthRoad<PF_PixelFloat, kGathered>();
    backend.compositeRunUnrounded = CompositeRun<UnroundedPixel>;
    backend.lanesInside = LanesInside;
    backend.locateTiledTaps = LocateTiledTapsOfArrays;
    if constexpr (kRow.wordTaps) backend.quotientsBy255 = QuotientsOfArrays;
    return backend;
  }
};
