#include "engine/fast/rows/row_filler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/fast/kernels/lane_backend.h"
#include "engine/fast/planned_pixel.h"
#include "engine/fast/rows/inside_span.h"
#include "engine/fast/rows/lane_compositor.h"
#include "engine/fast/rows/lane_sampler.h"
#include "engine/fast/rows/shifted_rows.h"

namespace {

// Pixels sampled channel by channel in runs of this many: each channel's
// route and colour are settled once per run instead of once per pixel, and
// the samples stay in the first-level cache.
constexpr int64_t kRun = kPlannedRun;

using RunSamples = PlannedRunSamples;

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

// The lanes' road of the plan at this depth.
template <class Pixel>
const LaneDepthRoad<Pixel>& LanesOf(const IterationPlan& plan) {
  return plan.lanes->Of<Pixel>();
}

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
      i += LanesOf<Pixel>(plan).sampleShiftedSums[kSumSlot<kComponent>](directTaps, n, sums, k, i);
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
    // Several pixels at a time; the groups the lanes leave, and the last
    // few pixels, one by one.
    const LaneRunEnd lanes = LanesOf<Pixel>(plan).sampleLanes[kSumSlot<kComponent>](
        info, affine, firstX, count, inside, direct, sums, k);
    for (uint64_t left = lanes.leftToPixels; left != 0; left &= left - 1) {
      samplePixel(__builtin_ctzll(left));
    }
    for (int64_t i = lanes.end; i < count; ++i) samplePixel(i);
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
  LanesOf<Pixel>(plan).compositeRun(info, sums, count, pixels);
}

}  // namespace

// Rows whose taps read more of the source than this (what a first-level
// data cache keeps beside the run's sums) are filled in tiles.
constexpr double kRowSourceBytes = 32768;

// The columns of a tile: 8 runs. Timed on the users' settings at
// 1920x1080 (Scale 70 to 120, Rotation 5 to 60, every depth), tiles of 384
// to 768 columns were the fastest, 5 to 15 % faster than rows one after
// another at 16 bits and in float; tiles of 64 to 128 columns were slower
// than wider ones, and blocks of whole rows gained less.
constexpr int64_t kTileColumns = 512;

// A block of rows filled ahead holds at most this much: it waits in the
// second-level cache for the host.
constexpr int64_t kBlockBytes = 256 * 1024;

constexpr double kCacheLineBytes = 64;

TileShape TileShapeOf(const IterationPlan& plan, int64_t pixelBytes, int64_t width) {
  const TileShape rows{1, std::max<int64_t>(width, 1)};
  if (plan.wholeShifts || width <= 0 || pixelBytes <= 0) return rows;
  // Each tap reads two source rows: a new line at every source row crossed,
  // and a pixel of both rows for every source column passed.
  const double bytesPerColumn = kCacheLineBytes * plan.tapRowsPerColumn +
                                2.0 * static_cast<double>(pixelBytes) * plan.tapColumnsPerColumn;
  const int64_t tileRows = std::min(kTileRows, kBlockBytes / (width * pixelBytes));
  // NaN maps are filled row by row.
  if (!(bytesPerColumn * static_cast<double>(width) > kRowSourceBytes) || tileRows < 2) {
    return rows;
  }
  return {tileRows, std::min(width, kTileColumns)};
}

template <class Pixel>
void FillPlannedTiles(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                      TileShape tiles, Pixel* pixels) {
  const int64_t rows = std::max<int64_t>(tiles.rows, 1);
  if (plan.wholeShifts) {
    // Each channel reads one source row: nothing to keep for the next.
    for (int64_t r = 0; r < rows; ++r) {
      LanesOf<Pixel>(plan).fillShiftedRow(plan, firstX, y + r, count, pixels + r * count);
    }
    return;
  }
  const int64_t columns = std::max<int64_t>(tiles.columns, 1);
  RunSamples samples;
  RunSums sums;
  for (int64_t top = 0; top < rows; top += kTileRows) {
    // At most kTileRows rows at a time, each row's spans found once.
    const int64_t passRows = std::min(kTileRows, rows - top);
    InsideSpan inside[kTileRows][3];
    for (int64_t r = 0; r < passRows; ++r) {
      for (int k = 0; k < 3; ++k) inside[r][k] = InsideSpanOf(plan, k, firstX, y + top + r, count);
    }
    for (int64_t left = 0; left < count; left += columns) {
      const int64_t right = left + std::min(columns, count - left);
      for (int64_t r = 0; r < passRows; ++r) {
        // The span within the tile, so that the lanes prefetch no taps of
        // the next tile, which is filled only after this tile's last row.
        InsideSpan within[3];
        for (int k = 0; k < 3; ++k) {
          within[k] = {std::max(inside[r][k].first, firstX + left),
                       std::min(inside[r][k].end, firstX + right)};
        }
        Pixel* row = pixels + (top + r) * count;
        for (int64_t done = left; done < right; done += kRun) {
          FillMappedRun(plan, firstX + done, y + top + r, std::min(kRun, right - done), within,
                        samples, sums, row + done);
        }
      }
    }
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

template void FillPlannedTiles<PF_Pixel>(const IterationPlan&, int64_t, int64_t, int64_t, TileShape,
                                         PF_Pixel*);
template void FillPlannedTiles<PF_Pixel16>(const IterationPlan&, int64_t, int64_t, int64_t,
                                           TileShape, PF_Pixel16*);
template void FillPlannedTiles<PF_PixelFloat>(const IterationPlan&, int64_t, int64_t, int64_t,
                                              TileShape, PF_PixelFloat*);
