#include "engine/fast/rows/row_filler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/fast/kernels/x86_avx2/gathered_taps.h"
#include "engine/fast/kernels/x86_avx2/tiled_taps.h"
#include "engine/fast/kernels/x86_avx512/gathered_taps.h"
#include "engine/fast/kernels/x86_roads.h"
#include "engine/fast/planned_pixel.h"
#include "engine/fast/rows/inside_span.h"
#include "engine/fast/rows/lane_compositor.h"
#include "engine/fast/rows/lane_sampler.h"
#include "engine/fast/rows/opaque_merge.h"
#include "engine/fast/rows/own_colour_lanes.h"
#include "engine/fast/rows/shifted_lanes.h"
#include "engine/fast/rows/word_taps.h"

namespace {

// Pixels sampled channel by channel in runs of this many: each channel's
// route and colour are settled once per run instead of once per pixel, and
// the samples stay in the first-level cache.
constexpr int64_t kRun = kPlannedRun;

// How many pixels ahead the lanes ask for their taps: four groups of eight
// lanes, eight of four.
constexpr int64_t kPrefetchAhead = 32;

using RunSamples = PlannedRunSamples;

// The source row a whole shift reads for layer row `row`, located as
// ShiftedTap locates it; null when the row's taps fall away. Needs a
// source world.
template <class Pixel>
const Pixel* ShiftedSourceRow(const IterationPlan& plan, int64_t row) {
  const SplitInfo& info = *plan.info;
  int64_t v = row - info.sourceOrigin.y;
  if (row < plan.readable.top || row >= plan.readable.bottom) {
    v = LocateTap(WholeTapCoordinate(row), RowAxis(info), info.tiling);
    if (v == kNoTap) return nullptr;
  }
  return &SourcePixel<Pixel>(*info.source, 0, v);
}

// Channel k's map along output row y and the readable area's bounds.
AffineRow AffineRowOf(const IterationPlan& plan, int k, int64_t y) {
  const ChannelMap& map = plan.info->channel[k];
  const ReadableArea area = plan.readable;
  const double Y = PixelCentre(y);
  // floor(s) lies in [whole a, whole b) exactly when s does; the area's
  // left and top are not negative, so there truncation is floor. m01Y and
  // m11Y are the same doubles MapToSource forms for every pixel of the row.
  return {map.m00,
          map.m01 * Y,
          map.tx,
          map.m10,
          map.m11 * Y,
          map.ty,
          static_cast<double>(area.left),
          static_cast<double>(area.right - 1),
          static_cast<double>(area.top),
          static_cast<double>(area.bottom - 1)};
}

// The output columns of [firstX, firstX + count) on row y where channel
// k's lanes may skip their inside test: none unless the lanes sample it.
InsideSpan InsideSpanOf(const IterationPlan& plan, int k, int64_t firstX, int64_t y,
                        int64_t count) {
  const ChannelPlan& channel = plan.channel[k];
  const int64_t end = firstX + count;
  if (channel.route != ChannelRoute::kAffine) return {end, end};
  return InsideColumns(AffineRowOf(plan, k, y), firstX, end);
}

// The taps of lanes with a tap outside the readable area: in vectors on
// four lanes, lane by lane otherwise. Four lanes gain both ways they read
// their taps: timed without gathers on an AVX2-only AMD processor, and
// counted with them (the lane-by-lane locator took a quarter of a general
// render's instructions there). On eight lanes the vectors were timed
// slower (an AVX-512 AMD processor).
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline bool LocateLanesTiledTaps(
    const SplitInfo& info, const typename LaneVectors<kLanes>::Doubles& sx,
    const typename LaneVectors<kLanes>::Doubles& sy, LaneTaps<kLanes, Pixel>& taps) {
#if PRISMDRIFTER_X86_ROADS
  if constexpr (kLanes == 4) return LocateTiledTapsInVectors<Pixel>(info, sx, sy, taps);
#endif
  return LocateTiledTaps<kLanes>(info, sx, sy, taps);
}

#if PRISMDRIFTER_X86_ROADS
// Asks memory for the upper and lower taps of the first and last of
// kLanes (4 or 8) lanes whose taps all lie in the readable area, located
// as LocateTapsInVectors locates them.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void PrefetchTapsInVectors(
    const typename LaneVectors<kLanes>::Doubles& sx,
    const typename LaneVectors<kLanes>::Doubles& sy, const DirectSource& direct) {
  LaneTaps<kLanes, Pixel> taps;
  LocateTapsInVectors<Pixel>(sx, sy, direct, taps);
  for (int lane : {0, kLanes - 1}) {
    __builtin_prefetch(taps.tap[0][lane]);
    __builtin_prefetch(taps.tap[2][lane]);
  }
}
#endif  // PRISMDRIFTER_X86_ROADS

// Pixels [0, count) of a run, kLanes at a time from the first on, into
// sums: groups with all taps in the readable area read them
// directly, others locate each tap; a group with a coordinate beyond the
// clamp is sampled pixel by pixel. Groups within `inside` (output columns
// whose taps InsideColumns found inside) skip the inside test. With 4 or 8
// lanes the tap addresses are formed in vectors, and the taps are read by
// gathers where kGathered, one by one otherwise (as whole words or
// pixels, word_taps.h); gathers read one colour sum. The lanes' sums go
// into sums (samplePixel stores them there too). Returns where the groups
// ended.
template <int kLanes, class Pixel, int kComponent, bool kGathered, class TapAt, class SamplePixel>
__attribute__((always_inline)) inline int64_t SampleLanes(
    const SplitInfo& info, const AffineRow row, int64_t firstX, int64_t count,
    const InsideSpan& inside, const TapAt& tapAt, const DirectSource direct,
    const SamplePixel& samplePixel, RunSums& sums, int k) {
  static_assert(!kGathered || kComponent != kAllComponents);
  constexpr int kSums = kLaneSums<kComponent>;
  // The map and the source by value, copies no store of a sum may touch:
  // held by reference, they were loaded and broadcast again for every
  // group.
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  constexpr bool kWords = kLanes >= 4 && !std::is_same_v<Pixel, PF_PixelFloat>;
  // Float pixels whole only on eight lanes: on four (timed with AVX2 only)
  // the shuffles cost more than the reads they save.
  constexpr bool kFloatPixels = kLanes == 8 && std::is_same_v<Pixel, PF_PixelFloat>;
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
  int64_t i = 0;
  for (; i + kLanes <= count; i += kLanes, X += static_cast<double>(kLanes)) {
    Doubles sx, sy;
    SourceCoordinateOf(row.m00, X, row.m01Y, row.tx, sx);
    SourceCoordinateOf(row.m10, X, row.m11Y, row.ty, sy);
    LaneTaps<kLanes, Pixel> taps;
    const bool knownInside = i >= insideFirst && i + kLanes <= insideEnd;
    bool located;
#if PRISMDRIFTER_X86_ROADS
    if constexpr (kLanes >= 4) {
      located = knownInside ? (LocateTapsInVectors<Pixel>(sx, sy, direct, taps), true)
                            : LocateInsideTapsInVectors<Pixel>(row, sx, sy, direct, taps);
    } else
#endif
    {
      located = knownInside ? (LocateTaps<kLanes>(sx, sy, tapAt, taps), true)
                            : LocateInsideTaps<kLanes>(row, sx, sy, tapAt, taps);
    }
#if PRISMDRIFTER_X86_ROADS
    if constexpr (kLanes >= 4 && !kGathered) {
      // The taps of the group kPrefetchAhead pixels on, asked of memory now:
      // along a turned row the taps cross source rows faster than the
      // processor's own prefetcher follows. Located in vectors as the
      // inside taps are, from this group's coordinates moved on: not exact,
      // but a prefetch is only a hint. Only where the group ahead lies in
      // the inside span, so that the addresses lie in the source or a pixel
      // or a row beside it (a prefetch never faults). Only on the roads
      // measured to gain, four and eight lanes without gathers (AVX2-only
      // and AVX-512 AMD processors).
      const int64_t ahead = firstX + i + kPrefetchAhead;
      if (ahead >= inside.first && ahead + kLanes <= inside.end) {
        PrefetchTapsInVectors<kLanes, Pixel>(sx + aheadX, sy + aheadY, direct);
      }
    }
#else
    (void)direct;
    (void)aheadX;
    (void)aheadY;
#endif
    Doubles colour[kSums], alpha;
    if (located) {
      if constexpr (kGathered) {
#if PRISMDRIFTER_X86_ROADS
        WeighGatheredTaps<Pixel, kComponent, true>(taps, colour[0], alpha);
#endif
      } else if constexpr (kWords) {
        WeighWordTaps<kLanes, Pixel, kComponent, true>(taps, colour, alpha);
      } else if constexpr (kFloatPixels) {
        WeighFloatPixelTaps<kLanes, kComponent>(taps, colour, alpha);
      } else {
        WeighLaneTaps<kLanes, Pixel, kComponent>(taps, colour, alpha);
      }
    } else if (LocateLanesTiledTaps<kLanes>(info, sx, sy, taps)) {
      if constexpr (kGathered) {
#if PRISMDRIFTER_X86_ROADS
        WeighGatheredTaps<Pixel, kComponent>(taps, colour[0], alpha);
#endif
      } else if constexpr (kWords) {
        WeighWordTaps<kLanes, Pixel, kComponent, false>(taps, colour, alpha);
      } else if constexpr (kFloatPixels) {
        WeighFloatPixelTaps<kLanes, kComponent>(taps, colour, alpha);
      } else {
        WeighLaneTaps<kLanes, Pixel, kComponent>(taps, colour, alpha);
      }
    } else {
      for (int lane = 0; lane < kLanes; ++lane) samplePixel(i + lane);
      continue;
    }
    for (int s = 0; s < kSums; ++s) {
      std::memcpy(&sums.colour[k][LaneSumComponent<kComponent>(s)][i], &colour[s], sizeof(Doubles));
    }
    std::memcpy(&sums.alpha[k][i], &alpha, sizeof alpha);
  }
  return i;
}

#if PRISMDRIFTER_X86_ROADS
// The same, four pixels at a time in AVX registers, the taps read by
// gathers or one by one (IterationPlan::gatherTaps); only called where the
// processor has AVX2 and FMA (IterationPlan::vectorLanes).
template <class Pixel, int kComponent, bool kGathered, class TapAt, class SamplePixel>
__attribute__((target("avx2,fma"))) int64_t SampleLanesWide(
    const SplitInfo& info, const AffineRow& row, int64_t firstX, int64_t count,
    const InsideSpan& inside, const TapAt& tapAt, const DirectSource& direct,
    const SamplePixel& samplePixel, RunSums& sums, int k) {
  return SampleLanes<4, Pixel, kComponent, kGathered>(info, row, firstX, count, inside, tapAt,
                                                      direct, samplePixel, sums, k);
}

// The same, eight pixels at a time in AVX-512 registers; only called where
// the processor has AVX-512F.
template <class Pixel, int kComponent, bool kGathered, class TapAt, class SamplePixel>
__attribute__((target("avx512f"))) int64_t SampleLanesWidest(
    const SplitInfo& info, const AffineRow& row, int64_t firstX, int64_t count,
    const InsideSpan& inside, const TapAt& tapAt, const DirectSource& direct,
    const SamplePixel& samplePixel, RunSums& sums, int k) {
  return SampleLanes<8, Pixel, kComponent, kGathered>(info, row, firstX, count, inside, tapAt,
                                                      direct, samplePixel, sums, k);
}
#endif  // PRISMDRIFTER_X86_ROADS

// Whole-shift sums of `count` output pixels whose taps are the consecutive
// source pixels from `first` on, kLanes at a time, into sums.colour[k][c]
// (each colour c kComponent names) and sums.alpha[k] from `at` on: each sum
// 0 plus one term, as AddWeightedPixel adds a tap of weight 1. Returns how
// many were done.
template <int kLanes, class Pixel, int kComponent>
__attribute__((always_inline)) inline int64_t SampleShiftedLaneSums(const Pixel* first,
                                                                    int64_t count, RunSums& sums,
                                                                    int k, int64_t at) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  int64_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    const Doubles zero = {};
    constexpr int kSums = kLaneSums<kComponent>;
    Doubles wa, component[kSums];
    ShiftedTapValues<kLanes, Pixel, kComponent>(first + i, wa, component);
    for (int s = 0; s < kSums; ++s) {
      const Doubles colour = zero + wa * component[s];
      std::memcpy(&sums.colour[k][LaneSumComponent<kComponent>(s)][at + i], &colour, sizeof colour);
    }
    const Doubles alpha = zero + wa;
    std::memcpy(&sums.alpha[k][at + i], &alpha, sizeof alpha);
  }
  return i;
}

#if PRISMDRIFTER_X86_ROADS
// The same on four lanes; only called where the processor has AVX2 and FMA.
template <class Pixel, int kComponent>
__attribute__((target("avx2,fma"))) int64_t SampleShiftedLaneSumsWide(const Pixel* first,
                                                                      int64_t count, RunSums& sums,
                                                                      int k, int64_t at) {
  return SampleShiftedLaneSums<4, Pixel, kComponent>(first, count, sums, k, at);
}

// The same on eight lanes; only called where the processor has AVX-512F.
template <class Pixel, int kComponent>
__attribute__((target("avx512f"))) int64_t SampleShiftedLaneSumsWidest(const Pixel* first,
                                                                       int64_t count, RunSums& sums,
                                                                       int k, int64_t at) {
  return SampleShiftedLaneSums<8, Pixel, kComponent>(first, count, sums, k, at);
}
#endif  // PRISMDRIFTER_X86_ROADS

// Channel k's sums of a run, samples[i][k] for i in [first, end), into
// sums.
inline void KeepRunSums(const RunSamples& samples, int k, int64_t first, int64_t end,
                        RunSums& sums) {
  for (int64_t i = first; i < end; ++i) {
    const ChannelSample& sample = samples[i][k];
    sums.colour[k][0][i] = sample.red;
    sums.colour[k][1][i] = sample.green;
    sums.colour[k][2][i] = sample.blue;
    sums.alpha[k][i] = sample.alpha;
  }
}

// Channel k's samples of a run, each gathered exactly as the per-pixel
// function gathers it, into a local sample the compiler keeps in registers.
// Its sums go into sums (by way of samples where a pixel is sampled on its
// own).
template <class Pixel, int kComponent, ChannelRoute kRoute>
void SampleRun(const IterationPlan& plan, int k, int64_t firstX, int64_t y, int64_t count,
               const InsideSpan& inside, RunSamples& samples, RunSums& sums) {
  const SplitInfo& info = *plan.info;
  const ChannelPlan& channel = plan.channel[k];
  const ReadableArea area = plan.readable;
  if constexpr (kRoute == ChannelRoute::kWholeShift) {
    // The tap's row is tiled once for the run; a tap in the readable
    // columns is read from it directly, any other as ShiftedTap reads it.
    const int64_t row = y + channel.shiftY;
    const bool rowReadable = row >= area.top && row < area.bottom;
    const Pixel* sourceRow = rowReadable ? ShiftedSourceRow<Pixel>(plan, row) : nullptr;
    const int64_t originX = info.sourceOrigin.x;
    auto samplePixel = [&](int64_t i) {
      const int64_t x = firstX + i;
      const int64_t column = x + channel.shiftX;
      ChannelSample sample{0.0, 0.0, 0.0, 0.0};
      const Pixel* tap = sourceRow && column >= area.left && column < area.right
                             ? &sourceRow[column - originX]
                             : ShiftedTap<Pixel>(plan, channel, x, y);
      if (tap) {
        AddWeightedPixel<Pixel, kComponent>(*tap, PixelTraits<Pixel>::UnitWeightedAlpha(tap->alpha),
                                            sample);
      }
      samples[i][k] = sample;
      KeepRunSums(samples, k, i, i + 1, sums);
    };
    int64_t i = 0;
    // Along the readable columns, several at a time.
    const int64_t directFirst =
        sourceRow ? std::clamp(area.left - channel.shiftX - firstX, int64_t{0}, count) : count;
    const int64_t directEnd =
        sourceRow ? std::clamp(area.right - channel.shiftX - firstX, directFirst, count) : count;
    if (directFirst < directEnd) {
      for (; i < directFirst; ++i) samplePixel(i);
      const Pixel* directTaps = &sourceRow[firstX + directFirst + channel.shiftX - originX];
      const int64_t n = directEnd - directFirst;
#if PRISMDRIFTER_X86_ROADS
      if (plan.vectorLanes == 8) {
        i += SampleShiftedLaneSumsWidest<Pixel, kComponent>(directTaps, n, sums, k, i);
      } else if (plan.vectorLanes == 4) {
        i += SampleShiftedLaneSumsWide<Pixel, kComponent>(directTaps, n, sums, k, i);
      } else
#endif
      {
        i += SampleShiftedLaneSums<2, Pixel, kComponent>(directTaps, n, sums, k, i);
      }
    }
    for (; i < count; ++i) samplePixel(i);
  } else {
    const AffineRow affine = AffineRowOf(plan, k, y);
    const bool anyInside = area.right > area.left;  // otherwise there may be no source world
    const char* data = anyInside ? reinterpret_cast<const char*>(info.source->data) : nullptr;
    const std::ptrdiff_t rowBytes = anyInside ? info.source->rowbytes : 0;
    const int64_t originX = info.sourceOrigin.x;
    const int64_t originY = info.sourceOrigin.y;
    const DirectSource direct{data, rowBytes, originX, originY};
    // Tap (column, row) of the source, which must hold it.
    auto tapAt = [&](int64_t column, int64_t row) {
      return reinterpret_cast<const Pixel*>(data + rowBytes * (row - originY)) + (column - originX);
    };
    auto samplePixel = [&](int64_t i) {
      const double X = PixelCentre(firstX + i);
      const double sx = SourceCoordinate(affine.m00, X, affine.m01Y, affine.tx);
      const double sy = SourceCoordinate(affine.m10, X, affine.m11Y, affine.ty);
      ChannelSample sample{0.0, 0.0, 0.0, 0.0};
      if (!(sx >= affine.left && sx < affine.lastLeft && sy >= affine.top && sy < affine.lastTop)) {
        SampleTiled<Pixel, kComponent>(info, {sx, sy}, sample);
      } else {
        const int64_t column = static_cast<int64_t>(sx);
        const int64_t row = static_cast<int64_t>(sy);
        const double floorX = static_cast<double>(column);
        const double floorY = static_cast<double>(row);
        AddFourTaps<Pixel, kComponent>(tapAt(column, row), tapAt(column, row + 1), sx - floorX,
                                       sy - floorY, sample);
      }
      samples[i][k] = sample;
      KeepRunSums(samples, k, i, i + 1, sums);
    };
    // Several pixels at a time. Gathers read one colour sum: the lanes that
    // sum all three read their taps one by one on every processor.
    int64_t i = 0;
#if PRISMDRIFTER_X86_ROADS
    constexpr bool kGathers = kComponent != kAllComponents;
    if (kGathers && plan.vectorLanes == 8 && plan.gatherTaps) {
      i = SampleLanesWidest<Pixel, kComponent, kGathers>(info, affine, firstX, count, inside, tapAt,
                                                         direct, samplePixel, sums, k);
    } else if (plan.vectorLanes == 8) {
      i = SampleLanesWidest<Pixel, kComponent, false>(info, affine, firstX, count, inside, tapAt,
                                                      direct, samplePixel, sums, k);
    } else if (kGathers && plan.vectorLanes == 4 && plan.gatherTaps) {
      i = SampleLanesWide<Pixel, kComponent, kGathers>(info, affine, firstX, count, inside, tapAt,
                                                       direct, samplePixel, sums, k);
    } else if (plan.vectorLanes == 4) {
      i = SampleLanesWide<Pixel, kComponent, false>(info, affine, firstX, count, inside, tapAt,
                                                    direct, samplePixel, sums, k);
    } else
#endif
    {
      i = SampleLanes<2, Pixel, kComponent, false>(info, affine, firstX, count, inside, tapAt,
                                                   direct, samplePixel, sums, k);
    }
    for (; i < count; ++i) samplePixel(i);
  }
}

template <class Pixel, ChannelRoute kRoute>
void SampleRunOfRoute(const IterationPlan& plan, int k, int64_t firstX, int64_t y, int64_t count,
                      const InsideSpan& inside, RunSamples& samples, RunSums& sums) {
  switch (plan.channel[k].component) {
    case 0:
      return SampleRun<Pixel, 0, kRoute>(plan, k, firstX, y, count, inside, samples, sums);
    case 1:
      return SampleRun<Pixel, 1, kRoute>(plan, k, firstX, y, count, inside, samples, sums);
    case 2:
      return SampleRun<Pixel, 2, kRoute>(plan, k, firstX, y, count, inside, samples, sums);
    default:
      return SampleRun<Pixel, kAllComponents, kRoute>(plan, k, firstX, y, count, inside, samples,
                                                      sums);
  }
}

// A run of a plan with an affine channel (or a hue mix): each channel
// sampled into the run's sums, side by side, a copied channel's sums
// copied, then the pixels composited from them.
template <class Pixel>
void FillMappedRun(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                   const InsideSpan (&inside)[3], RunSamples& samples, RunSums& sums,
                   Pixel* pixels) {
  const SplitInfo& info = *plan.info;
  for (int k = 0; k < 3; ++k) {
    switch (plan.channel[k].route) {
      case ChannelRoute::kCopy: {
        const int original = info.channel[k].sameAs;
        for (int c = 0; c < 3; ++c) {
          std::memcpy(sums.colour[k][c], sums.colour[original][c], sizeof(double) * count);
        }
        std::memcpy(sums.alpha[k], sums.alpha[original], sizeof(double) * count);
        break;
      }
      case ChannelRoute::kWholeShift:
        SampleRunOfRoute<Pixel, ChannelRoute::kWholeShift>(plan, k, firstX, y, count, inside[k],
                                                           samples, sums);
        break;
      case ChannelRoute::kAffine:
        SampleRunOfRoute<Pixel, ChannelRoute::kAffine>(plan, k, firstX, y, count, inside[k],
                                                       samples, sums);
        break;
    }
  }
#if PRISMDRIFTER_X86_ROADS
  if (plan.vectorLanes == 8) {
    CompositeRunSumsWidest(info, sums, count, pixels);
  } else if (plan.vectorLanes == 4) {
    CompositeRunSumsWide(info, sums, count, pixels);
  } else
#endif
  {
    CompositeRunSumsNarrow(info, sums, count, pixels);
  }
}

// The direct run of whole shifts, over output columns [x, end) of a row
// that starts at firstX: channel k's tap of column x is
// rows[k][x + offsets[k]], none null. In blocks of pixels: the opaque
// stretches of a block are merged at once (not with a hue mix); from the
// first stretch that is not, the block is composited kLanes pixels at a
// time. The last few pixels are done one by one.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void FillDirectRun(
    const IterationPlan& plan, const ShiftedCompositing<kLanes>& how, const Pixel* const (&rows)[3],
    const int64_t (&offsets)[3], int64_t x, int64_t end, int64_t firstX, Pixel* pixels) {
  constexpr int64_t kMerged = OpaqueMerge<Pixel>::kPixels;
  constexpr int64_t kBlock = std::max<int64_t>(kLanes, kMerged);
  bool merge = !how.mixed;
  if constexpr (std::is_same_v<Pixel, PF_Pixel>) merge = merge && plan.opaqueColourIsIdentity;
  const bool negative = plan.info->negative;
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

// Channel `channel`'s tap for output column x along `sourceRow`, the
// source row ShiftedSourceRow gave it (null: the row's taps fall away): the
// column located as ShiftedTap locates it.
template <class Pixel>
inline const Pixel* TapAlongRow(const IterationPlan& plan, const ChannelPlan& channel,
                                const Pixel* sourceRow, int64_t x) {
  if (!sourceRow) return nullptr;
  const SplitInfo& info = *plan.info;
  const int64_t column = x + channel.shiftX;
  int64_t u = column - info.sourceOrigin.x;
  if (column < plan.readable.left || column >= plan.readable.right) {
    u = LocateTap(WholeTapCoordinate(column), ColumnAxis(info), info.tiling);
    if (u == kNoTap) return nullptr;
  }
  return &sourceRow[u];
}

// A plan of whole shifts (and copies), with or without a hue mix. Each
// channel's source row is tiled once for the row. Where every channel's
// tap column lies in the readable columns, no tap needs tiling or a column
// test, and each is read at a fixed offset along its row, kLanes pixels
// composited at once; elsewhere each tap column is tiled.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void FillShiftedRow(const IterationPlan& plan, int64_t firstX,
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
  int64_t columnOffset[3] =
      {};  // in the direct run, the tap's index in sourceRow is x + columnOffset
  for (int k = 0; k < 3; ++k) {
    const int original = plan.channel[k].route == ChannelRoute::kCopy ? info.channel[k].sameAs : k;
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
    FillDirectRun<kLanes>(plan, how, sourceRow, columnOffset, directFirst, directEnd, firstX,
                          pixels);
  } else {
    locatedPixels(directFirst, directEnd);
  }
  locatedPixels(directEnd, end);
}

// FillShiftedRow on two lanes, in SSE2 registers.
template <class Pixel>
void FillShiftedRowNarrow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                          Pixel* pixels) {
  FillShiftedRow<2>(plan, firstX, y, count, pixels);
}

#if PRISMDRIFTER_X86_ROADS
// The same on four lanes in AVX registers, everything it calls inlined so
// that the pixels composited in vectors (lane_compositor.h) take one
// register each; only called where the processor has AVX2 and FMA
// (IterationPlan::vectorLanes of 4 or more).
template <class Pixel>
__attribute__((target("avx2,fma"), flatten)) void FillShiftedRowWide(const IterationPlan& plan,
                                                                     int64_t firstX, int64_t y,
                                                                     int64_t count, Pixel* pixels) {
  FillShiftedRow<4>(plan, firstX, y, count, pixels);
}

// The same on eight lanes in AVX-512 registers; only called where the
// processor has AVX-512F.
template <class Pixel>
__attribute__((target("avx512f"), flatten)) void FillShiftedRowWidest(const IterationPlan& plan,
                                                                      int64_t firstX, int64_t y,
                                                                      int64_t count,
                                                                      Pixel* pixels) {
  FillShiftedRow<8>(plan, firstX, y, count, pixels);
}
#endif  // PRISMDRIFTER_X86_ROADS

}  // namespace

template <class Pixel>
void FillPlannedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                    Pixel* pixels) {
  // Whole shifts with a hue mix take the whole shifts' road too, mixed in
  // the lanes' registers.
  bool shifts = true;
  for (const ChannelPlan& channel : plan.channel) {
    if (channel.route == ChannelRoute::kAffine) shifts = false;
  }
  if (shifts) {
#if PRISMDRIFTER_X86_ROADS
    if (plan.vectorLanes == 8) {
      FillShiftedRowWidest(plan, firstX, y, count, pixels);
    } else if (plan.vectorLanes == 4 && !std::is_same_v<Pixel, PF_PixelFloat>) {
      // Not at float: there four lanes take fewer instructions than two
      // but no less time (timed on an AVX2-only processor, where float
      // rows are bound by the bytes they move).
      FillShiftedRowWide(plan, firstX, y, count, pixels);
    } else
#endif
    {
      FillShiftedRowNarrow(plan, firstX, y, count, pixels);
    }
    return;
  }
  InsideSpan inside[3];
  for (int k = 0; k < 3; ++k) inside[k] = InsideSpanOf(plan, k, firstX, y, count);
  RunSamples samples;
  RunSums sums;
  for (int64_t done = 0; done < count; done += kRun) {
    FillMappedRun(plan, firstX + done, y, std::min(kRun, count - done), inside, samples, sums,
                  pixels + done);
  }
}

template <class Pixel>
void SamplePlannedRun(const IterationPlan& plan, int k, int64_t firstX, int64_t y, int64_t count,
                      PlannedRunSamples& samples) {
  const InsideSpan inside = InsideSpanOf(plan, k, firstX, y, count);
  // The sums the compositor would read, by the row filler's own roads; a
  // colour sum the channel does not gather stays zero.
  RunSums sums{};
  if (plan.channel[k].route == ChannelRoute::kWholeShift) {
    SampleRunOfRoute<Pixel, ChannelRoute::kWholeShift>(plan, k, firstX, y, count, inside, samples,
                                                       sums);
  } else {
    SampleRunOfRoute<Pixel, ChannelRoute::kAffine>(plan, k, firstX, y, count, inside, samples,
                                                   sums);
  }
  for (int64_t i = 0; i < count; ++i) {
    samples[i][k] = {sums.colour[k][0][i], sums.colour[k][1][i], sums.colour[k][2][i],
                     sums.alpha[k][i]};
  }
}

template void SamplePlannedRun<PF_Pixel>(const IterationPlan&, int, int64_t, int64_t, int64_t,
                                         PlannedRunSamples&);
template void SamplePlannedRun<PF_Pixel16>(const IterationPlan&, int, int64_t, int64_t, int64_t,
                                           PlannedRunSamples&);
template void SamplePlannedRun<PF_PixelFloat>(const IterationPlan&, int, int64_t, int64_t, int64_t,
                                              PlannedRunSamples&);

template void FillPlannedRow<PF_Pixel>(const IterationPlan&, int64_t, int64_t, int64_t, PF_Pixel*);
template void FillPlannedRow<PF_Pixel16>(const IterationPlan&, int64_t, int64_t, int64_t,
                                         PF_Pixel16*);
template void FillPlannedRow<PF_PixelFloat>(const IterationPlan&, int64_t, int64_t, int64_t,
                                            PF_PixelFloat*);
