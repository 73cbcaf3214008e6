#include "engine/fast/rows/row_filler.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "engine/fast/planned_pixel.h"
#include "engine/fast/rows/gathered_taps.h"
#include "engine/fast/rows/lane_compositor.h"
#include "engine/fast/rows/lane_sampler.h"
#include "engine/fast/rows/opaque_merge.h"

namespace {

// Pixels sampled channel by channel in runs of this many: each channel's
// route and colour are settled once per run instead of once per pixel, and
// the samples stay in the first-level cache.
constexpr int64_t kRun = kPlannedRun;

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

// Pixels [0, count) of a run, kLanes at a time from the first on, into
// samples[i][k]: groups with all taps in the readable area read them
// directly, others locate each tap; a group with a coordinate beyond the
// clamp is sampled pixel by pixel. Returns where the groups ended.
template <int kLanes, class Pixel, int kComponent, bool kGathered, class TapAt, class SamplePixel>
__attribute__((always_inline)) inline int64_t SampleLanes(
    const SplitInfo& info, const AffineRow& row, int64_t firstX, int64_t count, const TapAt& tapAt,
    const DirectSource& direct, const SamplePixel& samplePixel, RunSamples& samples, int k) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  int64_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    Doubles sx, sy;
    LaneCoordinates<kLanes>(row, firstX + i, sx, sy);
    LaneTaps<kLanes, Pixel> taps;
    bool located;
    if constexpr (kGathered) {
      located = LocateInsideTapsInVectors<Pixel>(row, sx, sy, direct, taps);
    } else {
      located = LocateInsideTaps<kLanes>(row, sx, sy, tapAt, taps);
    }
    if (located || LocateTiledTaps<kLanes>(info, sx, sy, taps)) {
      if constexpr (kGathered) {
        WeighGatheredTaps<Pixel, kComponent>(taps, &samples[i], k);
      } else {
        WeighLaneTaps<kLanes, Pixel, kComponent>(taps, &samples[i], k);
      }
    } else {
      for (int lane = 0; lane < kLanes; ++lane) samplePixel(i + lane);
    }
  }
  return i;
}

// The same, four pixels at a time in AVX registers; only called where the
// processor has AVX2 (IterationPlan::wideVectors).
template <class Pixel, int kComponent, class TapAt, class SamplePixel>
__attribute__((target("avx2"))) int64_t SampleLanesWide(
    const SplitInfo& info, const AffineRow& row, int64_t firstX, int64_t count, const TapAt& tapAt,
    const DirectSource& direct, const SamplePixel& samplePixel, RunSamples& samples, int k) {
  return SampleLanes<4, Pixel, kComponent, true>(info, row, firstX, count, tapAt, direct,
                                                 samplePixel, samples, k);
}

// Channel k's samples of a run, each gathered exactly as the per-pixel
// function gathers it, into a local sample the compiler keeps in registers.
template <class Pixel, int kComponent, ChannelRoute kRoute>
void SampleRun(const IterationPlan& plan, int k, int64_t firstX, int64_t y, int64_t count,
               RunSamples& samples) {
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
    for (int64_t i = 0; i < count; ++i) {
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
    }
  } else {
    const ChannelMap& map = info.channel[k];
    const double Y = PixelCentre(y);
    // The same doubles MapToSource forms for every pixel of the row.
    const double m01Y = map.m01 * Y;
    const double m11Y = map.m11 * Y;
    // floor(s) lies in [whole a, whole b) exactly when s does; the area's
    // left and top are not negative, so there truncation is floor.
    const double left = static_cast<double>(area.left);
    const double lastLeft = static_cast<double>(area.right - 1);
    const double top = static_cast<double>(area.top);
    const double lastTop = static_cast<double>(area.bottom - 1);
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
      const double sx = SourceCoordinate(map.m00, X, m01Y, map.tx);
      const double sy = SourceCoordinate(map.m10, X, m11Y, map.ty);
      ChannelSample sample{0.0, 0.0, 0.0, 0.0};
      if (!(sx >= left && sx < lastLeft && sy >= top && sy < lastTop)) {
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
    };
    int64_t i = 0;
    if constexpr (kComponent != kAllComponents) {
      // Several pixels at a time where all have their four taps inside.
      const AffineRow row{map.m00, m01Y, map.tx,   map.m10, m11Y,
                          map.ty,  left, lastLeft, top,     lastTop};
      if (plan.wideVectors) {
        i = SampleLanesWide<Pixel, kComponent>(info, row, firstX, count, tapAt, direct, samplePixel,
                                               samples, k);
      } else {
        i = SampleLanes<2, Pixel, kComponent, false>(info, row, firstX, count, tapAt, direct,
                                                     samplePixel, samples, k);
      }
    }
    for (; i < count; ++i) samplePixel(i);
  }
}

template <class Pixel, ChannelRoute kRoute>
void SampleRunOfRoute(const IterationPlan& plan, int k, int64_t firstX, int64_t y, int64_t count,
                      RunSamples& samples) {
  switch (plan.channel[k].component) {
    case 0:
      return SampleRun<Pixel, 0, kRoute>(plan, k, firstX, y, count, samples);
    case 1:
      return SampleRun<Pixel, 1, kRoute>(plan, k, firstX, y, count, samples);
    case 2:
      return SampleRun<Pixel, 2, kRoute>(plan, k, firstX, y, count, samples);
    default:
      return SampleRun<Pixel, kAllComponents, kRoute>(plan, k, firstX, y, count, samples);
  }
}

template <class Pixel>
void FillMappedRun(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                   RunSamples& samples, Pixel* pixels) {
  const SplitInfo& info = *plan.info;
  for (int k = 0; k < 3; ++k) {
    switch (plan.channel[k].route) {
      case ChannelRoute::kCopy:
        for (int64_t i = 0; i < count; ++i) samples[i][k] = samples[i][info.channel[k].sameAs];
        break;
      case ChannelRoute::kWholeShift:
        SampleRunOfRoute<Pixel, ChannelRoute::kWholeShift>(plan, k, firstX, y, count, samples);
        break;
      case ChannelRoute::kAffine:
        SampleRunOfRoute<Pixel, ChannelRoute::kAffine>(plan, k, firstX, y, count, samples);
        break;
    }
  }
  if (plan.wideVectors) {
    CompositeRunWide(info, samples, count, pixels);
  } else {
    CompositeRunNarrow(info, samples, count, pixels);
  }
}

// The direct run of whole shifts, over output columns [x, end) of a row
// that starts at firstX: channel k's tap of column x is
// rows[k][x + offsets[k]], none null. Blocks whose taps are all opaque are
// merged at once; any other block is done pixel by pixel.
template <class Pixel>
void FillDirectRun(const IterationPlan& plan, const Pixel* const (&rows)[3],
                   const int64_t (&offsets)[3], int64_t x, int64_t end, int64_t firstX,
                   Pixel* pixels) {
  constexpr int64_t kBlock = OpaqueMerge<Pixel>::kPixels;
  bool merge = true;
  if constexpr (std::is_same_v<Pixel, PF_Pixel>) merge = plan.opaqueColourIsIdentity;
  const bool negative = plan.info->negative;
  for (; x < end; x += kBlock) {
    const int64_t block = std::min(kBlock, end - x);
    const Pixel* red = &rows[0][x + offsets[0]];
    const Pixel* green = &rows[1][x + offsets[1]];
    const Pixel* blue = &rows[2][x + offsets[2]];
    Pixel* out = &pixels[x - firstX];
    if (merge && block == kBlock && OpaqueMerge<Pixel>::Merge(red, green, blue, negative, out)) {
      continue;
    }
    for (int64_t i = 0; i < block; ++i) {
      const Pixel* taps[3] = {&red[i], &green[i], &blue[i]};
      ShiftedPixelFromTaps<Pixel>(plan, taps, out[i]);
    }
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

// A plan of whole shifts. Each channel's source row is tiled once for the
// row. Where every channel's tap column lies in the readable columns, no
// tap needs tiling or a column test, and each is read at a fixed offset
// along its row; elsewhere each tap column is tiled.
template <class Pixel>
void FillShiftedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                    Pixel* pixels) {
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
  auto tiledPixel = [&](int64_t x) {
    const Pixel* taps[3];
    for (int k = 0; k < 3; ++k) taps[k] = TapAlongRow(plan, *tapChannel[k], sourceRow[k], x);
    ShiftedPixelFromTaps<Pixel>(plan, taps, pixels[x - firstX]);
  };

  for (int64_t x = firstX; x < directFirst; ++x) tiledPixel(x);
  if (sourceRow[0] && sourceRow[1] && sourceRow[2]) {
    FillDirectRun(plan, sourceRow, columnOffset, directFirst, directEnd, firstX, pixels);
  } else {
    for (int64_t x = directFirst; x < directEnd; ++x) {
      const Pixel* taps[3];
      for (int k = 0; k < 3; ++k) {
        taps[k] = sourceRow[k] ? &sourceRow[k][x + columnOffset[k]] : nullptr;
      }
      ShiftedPixelFromTaps<Pixel>(plan, taps, pixels[x - firstX]);
    }
  }
  for (int64_t x = directEnd; x < end; ++x) tiledPixel(x);
}

// The same in AVX registers, everything it calls inlined so that the
// pixels composited in vectors (lane_compositor.h) take one register each;
// only called where the processor has AVX2 (IterationPlan::wideVectors).
template <class Pixel>
__attribute__((target("avx2"), flatten)) void FillShiftedRowWide(const IterationPlan& plan,
                                                                  int64_t firstX, int64_t y,
                                                                  int64_t count, Pixel* pixels) {
  FillShiftedRow(plan, firstX, y, count, pixels);
}

}  // namespace

template <class Pixel>
void FillPlannedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                    Pixel* pixels) {
  if (plan.onlyShifts) {
    // Not at float: there the AVX code's register moves are ones valgrind
    // cannot run, and the instruction counts are measured under it.
    if (plan.wideVectors && !std::is_same_v<Pixel, PF_PixelFloat>) {
      FillShiftedRowWide(plan, firstX, y, count, pixels);
    } else {
      FillShiftedRow(plan, firstX, y, count, pixels);
    }
    return;
  }
  RunSamples samples;
  for (int64_t done = 0; done < count; done += kRun) {
    FillMappedRun(plan, firstX + done, y, std::min(kRun, count - done), samples, pixels + done);
  }
}

template <class Pixel>
void SamplePlannedRun(const IterationPlan& plan, int k, int64_t firstX, int64_t y, int64_t count,
                      PlannedRunSamples& samples) {
  if (plan.channel[k].route == ChannelRoute::kWholeShift) {
    SampleRunOfRoute<Pixel, ChannelRoute::kWholeShift>(plan, k, firstX, y, count, samples);
  } else {
    SampleRunOfRoute<Pixel, ChannelRoute::kAffine>(plan, k, firstX, y, count, samples);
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
