#include "engine/planned_row.h"

#include <algorithm>
#include <type_traits>

#include "engine/planned_pixel.h"

namespace {

// Pixels sampled channel by channel in runs of this many: each channel's
// route and colour are settled once per run instead of once per pixel, and
// the samples stay in the first-level cache.
constexpr int64_t kRun = 64;

using RunSamples = ChannelSample[kRun][3];

// Channel k's samples of a run; the sums of each are gathered exactly as
// the per-pixel function gathers them.
template <class Pixel, int kComponent, ChannelRoute kRoute>
void SampleRun(const IterationPlan& plan, int k, int64_t firstX, int64_t y, int64_t count,
               RunSamples& samples) {
  const ChannelPlan& channel = plan.channel[k];
  const ChannelMap& map = plan.info->channel[k];
  const double Y = static_cast<double>(y) + 0.5;
  for (int64_t i = 0; i < count; ++i) {
    ChannelSample& sample = samples[i][k];
    sample.red = sample.green = sample.blue = sample.alpha = 0.0;
    const int64_t x = firstX + i;
    if constexpr (kRoute == ChannelRoute::kWholeShift) {
      SampleShifted<Pixel, kComponent>(plan, channel, x, y, sample);
    } else {
      SampleMapped<Pixel, kComponent>(plan, map, static_cast<double>(x) + 0.5, Y, sample);
    }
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
  if (info.hueIdentity) {
    for (int64_t i = 0; i < count; ++i) CompositeOwnColours(info.negative, samples[i], pixels[i]);
  } else {
    for (int64_t i = 0; i < count; ++i) CompositePixel(info, samples[i], pixels[i]);
  }
}

// The source row a whole shift reads for layer row `row`, tiled and
// bounds-tested as ShiftedTap does it; null when the row's taps are dropped.
// Needs a source world.
template <class Pixel>
const Pixel* ShiftedSourceRow(const IterationPlan& plan, int64_t row) {
  const SplitInfo& info = *plan.info;
  if (row < plan.readable.top || row >= plan.readable.bottom) {
    const int64_t limit = kTapCoordinateLimit;
    row = TileCoordinate(static_cast<A_long>(std::clamp(row, -limit, limit)), info.layerHeight,
                         info.tiling);
    if (row == kTapDropped) return nullptr;
    const int64_t v = row - info.sourceOrigin.y;
    if (v < 0 || v >= info.sourceExtent.y) return nullptr;
  }
  return &SourcePixel<Pixel>(*info.source, 0, row - info.sourceOrigin.y);
}

// A plan of whole shifts: where every channel's tap column lies in the
// readable columns, no tap needs tiling or a column test, and each is read
// at a fixed offset along its channel's source row (tiled once per row).
template <class Pixel>
void FillShiftedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                    Pixel* pixels) {
  const SplitInfo& info = *plan.info;
  const int64_t end = firstX + count;
  int64_t directFirst = firstX, directEnd = end;
  for (const ChannelPlan& channel : plan.channel) {
    if (channel.route == ChannelRoute::kCopy) continue;
    directFirst = std::max(directFirst, plan.readable.left - channel.shiftX);
    directEnd = std::min(directEnd, plan.readable.right - channel.shiftX);
  }
  if (directFirst >= directEnd) directFirst = directEnd = end;

  for (int64_t x = firstX; x < directFirst; ++x) ShiftedPixel(plan, x, y, pixels[x - firstX]);
  if (directFirst < directEnd) {
    const Pixel* sourceRow[3] = {};
    int64_t columnOffset[3] = {};  // the tap's index in sourceRow is x + columnOffset
    for (int k = 0; k < 3; ++k) {
      const ChannelPlan& channel = plan.channel[k];
      if (channel.route == ChannelRoute::kCopy) {
        sourceRow[k] = sourceRow[info.channel[k].sameAs];
        columnOffset[k] = columnOffset[info.channel[k].sameAs];
      } else {
        sourceRow[k] = ShiftedSourceRow<Pixel>(plan, y + channel.shiftY);
        columnOffset[k] = channel.shiftX - info.sourceOrigin.x;
      }
    }
    int64_t x = directFirst;
    if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
      // Opaque taps: the compositor's bytes, worked out by the plan.
      if (sourceRow[0] && sourceRow[1] && sourceRow[2]) {
        const PF_Pixel* red = sourceRow[0];
        const PF_Pixel* green = sourceRow[1];
        const PF_Pixel* blue = sourceRow[2];
        for (; x < directEnd; ++x) {
          const PF_Pixel& r = red[x + columnOffset[0]];
          const PF_Pixel& g = green[x + columnOffset[1]];
          const PF_Pixel& b = blue[x + columnOffset[2]];
          if ((r.alpha & g.alpha & b.alpha) != 255) {
            const Pixel* taps[3] = {&r, &g, &b};
            ShiftedPixelFromTaps<Pixel>(plan, taps, pixels[x - firstX]);
          } else {
            pixels[x - firstX] = {255, plan.opaqueColour[r.red], plan.opaqueColour[g.green],
                                  plan.opaqueColour[b.blue]};
          }
        }
      }
    }
    for (; x < directEnd; ++x) {
      const Pixel* taps[3];
      for (int k = 0; k < 3; ++k) taps[k] = sourceRow[k] ? sourceRow[k] + (x + columnOffset[k]) : nullptr;
      ShiftedPixelFromTaps<Pixel>(plan, taps, pixels[x - firstX]);
    }
  }
  for (int64_t x = directEnd; x < end; ++x) ShiftedPixel(plan, x, y, pixels[x - firstX]);
}

}  // namespace

template <class Pixel>
void FillPlannedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                    Pixel* pixels) {
  if (plan.onlyShifts) {
    FillShiftedRow(plan, firstX, y, count, pixels);
    return;
  }
  RunSamples samples;
  for (int64_t done = 0; done < count; done += kRun) {
    FillMappedRun(plan, firstX + done, y, std::min(kRun, count - done), samples, pixels + done);
  }
}

template void FillPlannedRow<PF_Pixel>(const IterationPlan&, int64_t, int64_t, int64_t, PF_Pixel*);
template void FillPlannedRow<PF_Pixel16>(const IterationPlan&, int64_t, int64_t, int64_t,
                                         PF_Pixel16*);
template void FillPlannedRow<PF_PixelFloat>(const IterationPlan&, int64_t, int64_t, int64_t,
                                            PF_PixelFloat*);
