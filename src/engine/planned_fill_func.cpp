#include "engine/planned_fill_func.h"

#include <cstdint>
#include <type_traits>

#include "engine/planned_compositor.h"
#include "engine/planned_sampler.h"

namespace {

template <class Pixel, int kComponent>
void SampleByRoute(const IterationPlan& plan, int k, int64_t px, int64_t py, double X, double Y,
                   ChannelSample& sample) {
  const ChannelPlan& channel = plan.channel[k];
  const ChannelMap& map = plan.info->channel[k];
  if (channel.route == ChannelRoute::kWholeShift) {
    SampleShifted<Pixel, kComponent>(plan, channel, px, py, sample);
  } else {
    SampleMapped<Pixel, kComponent>(plan, map, X, Y, sample);
  }
}

template <class Pixel>
void SampleChannelByPlan(const IterationPlan& plan, int k, int64_t px, int64_t py, double X,
                         double Y, ChannelSample& sample) {
  switch (plan.channel[k].component) {
    case 0:
      return SampleByRoute<Pixel, 0>(plan, k, px, py, X, Y, sample);
    case 1:
      return SampleByRoute<Pixel, 1>(plan, k, px, py, X, Y, sample);
    case 2:
      return SampleByRoute<Pixel, 2>(plan, k, px, py, X, Y, sample);
    default:
      return SampleByRoute<Pixel, kAllComponents>(plan, k, px, py, X, Y, sample);
  }
}

}  // namespace

template <class Pixel>
PF_Err PlannedFillFunc(void* refcon, A_long x, A_long y, Pixel* /*in*/, Pixel* out) {
  if (!refcon) return PF_Err_NONE;
  const IterationPlan& plan = *static_cast<const IterationPlan*>(refcon);
  const SplitInfo& info = *plan.info;
  // Widened as in FillFunc.
  const int64_t px = int64_t{x} + info.outputOrigin.x;
  const int64_t py = int64_t{y} + info.outputOrigin.y;
  const double X = static_cast<double>(px) + 0.5;
  const double Y = static_cast<double>(py) + 0.5;

  // Zeroed field by field: a block clear here costs more than the pixel.
  ChannelSample samples[3];
  for (ChannelSample& sample : samples) sample.red = sample.green = sample.blue = sample.alpha = 0.0;
  for (int k = 0; k < 3; ++k) {
    if (plan.channel[k].route == ChannelRoute::kCopy) {
      samples[k] = samples[info.channel[k].sameAs];
    } else {
      SampleChannelByPlan<Pixel>(plan, k, px, py, X, Y, samples[k]);
    }
  }
  if (info.hueIdentity) {
    CompositeOwnColours(info.negative, samples, *out);
  } else {
    CompositePixel(info, samples, *out);
  }
  return PF_Err_NONE;
}

template <class Pixel>
PF_Err ShiftedFillFunc(void* refcon, A_long x, A_long y, Pixel* /*in*/, Pixel* out) {
  if (!refcon) return PF_Err_NONE;
  const IterationPlan& plan = *static_cast<const IterationPlan*>(refcon);
  const SplitInfo& info = *plan.info;
  const int64_t px = int64_t{x} + info.outputOrigin.x;
  const int64_t py = int64_t{y} + info.outputOrigin.y;

  // Each channel's one tap, or null where it is dropped.
  const Pixel* taps[3];
  for (int k = 0; k < 3; ++k) {
    const ChannelPlan& channel = plan.channel[k];
    taps[k] = channel.route == ChannelRoute::kCopy ? taps[info.channel[k].sameAs]
                                                   : ShiftedTap<Pixel>(plan, channel, px, py);
  }
  if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
    if (taps[0] && taps[1] && taps[2] && (taps[0]->alpha & taps[1]->alpha & taps[2]->alpha) == 255) {
      *out = {255, plan.opaqueColour[taps[0]->red], plan.opaqueColour[taps[1]->green],
              plan.opaqueColour[taps[2]->blue]};
      return PF_Err_NONE;
    }
  }

  // Zeroed field by field: a block clear here costs more than the pixel.
  ChannelSample samples[3];
  for (ChannelSample& sample : samples) sample.red = sample.green = sample.blue = sample.alpha = 0.0;
  for (int k = 0; k < 3; ++k) {
    if (plan.channel[k].route == ChannelRoute::kCopy) {
      samples[k] = samples[info.channel[k].sameAs];
    } else if (taps[k]) {
      const double wa = PixelTraits<Pixel>::UnitWeightedAlpha(taps[k]->alpha);
      switch (plan.channel[k].component) {
        case 0:
          AddWeightedPixel<Pixel, 0>(*taps[k], wa, samples[k]);
          break;
        case 1:
          AddWeightedPixel<Pixel, 1>(*taps[k], wa, samples[k]);
          break;
        case 2:
          AddWeightedPixel<Pixel, 2>(*taps[k], wa, samples[k]);
          break;
        default:
          AddWeightedPixel<Pixel>(*taps[k], wa, samples[k]);
          break;
      }
    }
  }
  CompositeOwnColours(info.negative, samples, *out);
  return PF_Err_NONE;
}

template PF_Err ShiftedFillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
template PF_Err ShiftedFillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*, PF_Pixel16*);
template PF_Err ShiftedFillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                               PF_PixelFloat*);

template PF_Err PlannedFillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
template PF_Err PlannedFillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*, PF_Pixel16*);
template PF_Err PlannedFillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                               PF_PixelFloat*);
