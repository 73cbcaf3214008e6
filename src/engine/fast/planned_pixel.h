// One output pixel by the plan's roads, as an inline body shared by the row
// server's per-pixel fallback and the row filler: FillFunc's result, bit for
// bit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "engine/fast/own_colour_compositor.h"
#include "engine/fast/planned_sampler.h"

// Channel k's sample at output pixel (px, py) by its route, gathering only
// the colour sum kComponent (or all of them).
template <class Pixel, int kComponent>
inline void SampleByRoute(const IterationPlan& plan, int k, int64_t px, int64_t py, double X,
                          double Y, ChannelSample& sample) {
  const ChannelPlan& channel = plan.channel[k];
  if (channel.route == ChannelRoute::kWholeShift) {
    SampleShifted<Pixel, kComponent>(plan, channel, px, py, sample);
  } else {
    SampleMapped<Pixel, kComponent>(plan, plan.info->channel[k], X, Y, sample);
  }
}

template <class Pixel>
inline void SampleChannelByPlan(const IterationPlan& plan, int k, int64_t px, int64_t py, double X,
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

// Zeroed field by field: a block clear here costs more than the pixel.
inline void ClearSamples(ChannelSample (&samples)[3]) {
  for (ChannelSample& sample : samples)
    sample.red = sample.green = sample.blue = sample.alpha = 0.0;
}

// Any plan. (px, py) is the output pixel in render pixels.
template <class Pixel>
inline void PlannedPixel(const IterationPlan& plan, int64_t px, int64_t py, Pixel& out) {
  const SplitInfo& info = *plan.info;
  const double X = PixelCentre(px);
  const double Y = PixelCentre(py);
  ChannelSample samples[3];
  ClearSamples(samples);
  for (int k = 0; k < 3; ++k) {
    if (plan.channel[k].route == ChannelRoute::kCopy) {
      samples[k] = samples[info.channel[k].sameAs];
    } else {
      SampleChannelByPlan<Pixel>(plan, k, px, py, X, Y, samples[k]);
    }
  }
  if (info.hueIdentity) {
    CompositeOwnColours(info.negative, samples, out);
  } else {
    CompositePixel(info, samples, out);
  }
}

// The 16-bit whole-shift pixel when all three taps are opaque (alpha 32768,
// so each weighted alpha is exactly 1): each colour sum is v x 2^-15 exactly,
// Negative Add's 1 - (1 - R) gives it back exactly, and the store gives back
// v, clamped to full.
inline void StoreOpaqueShifted16(const PF_Pixel16& red, const PF_Pixel16& green,
                                 const PF_Pixel16& blue, PF_Pixel16& out) {
  constexpr A_u_short kFull = 32768;
  out = {kFull, std::min(red.red, kFull), std::min(green.green, kFull), std::min(blue.blue, kFull)};
}

// A whole-shift pixel from its three taps (null where dropped). A copied
// channel's tap is its original's, so each channel's sample is its own tap
// of weight 1, and only the sums the compositor reads are formed (every
// colour with a hue mix).
template <class Pixel>
inline void ShiftedPixelFromTaps(const IterationPlan& plan, const Pixel* const (&taps)[3],
                                 Pixel& out) {
  using Traits = PixelTraits<Pixel>;
  if (!plan.info->hueIdentity) {
    // The hue mix reads every colour sum of each tap.
    ChannelSample samples[3];
    ClearSamples(samples);
    for (int k = 0; k < 3; ++k) {
      if (taps[k]) {
        AddWeightedPixel<Pixel, kAllComponents>(*taps[k], Traits::UnitWeightedAlpha(taps[k]->alpha),
                                                samples[k]);
      }
    }
    CompositePixel(*plan.info, samples, out);
    return;
  }
  if (taps[0] && taps[1] && taps[2]) {
    if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
      if ((taps[0]->alpha & taps[1]->alpha & taps[2]->alpha) == 255) {
        out = {255, plan.opaqueColour[taps[0]->red], plan.opaqueColour[taps[1]->green],
               plan.opaqueColour[taps[2]->blue]};
        return;
      }
    } else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) {
      if (taps[0]->alpha == 32768 && taps[1]->alpha == 32768 && taps[2]->alpha == 32768) {
        StoreOpaqueShifted16(*taps[0], *taps[1], *taps[2], out);
        return;
      }
    } else {
      // Three taps of unit weighted alpha 1: each sum the compositor reads
      // is 0 plus one product, the largest alpha is 1, nothing is divided.
      const double wa[3] = {Traits::UnitWeightedAlpha(taps[0]->alpha),
                            Traits::UnitWeightedAlpha(taps[1]->alpha),
                            Traits::UnitWeightedAlpha(taps[2]->alpha)};
      if (wa[0] == 1.0 && wa[1] == 1.0 && wa[2] == 1.0) {
        double R = 0.0 + wa[0] * Traits::Component(taps[0]->red);
        double G = 0.0 + wa[1] * Traits::Component(taps[1]->green);
        double B = 0.0 + wa[2] * Traits::Component(taps[2]->blue);
        if (plan.info->negative) {
          R = 1.0 - (1.0 - R);
          G = 1.0 - (1.0 - G);
          B = 1.0 - (1.0 - B);
        }
        Traits::Store(1.0, R, G, B, out);
        return;
      }
    }
  }
  // Each sum starts at 0 and gains one product, as AddWeightedPixel adds it.
  ChannelSample samples[3];
  ClearSamples(samples);
  auto colourOf = [](const Pixel& pixel, int k) {
    return k == 0 ? pixel.red : k == 1 ? pixel.green : pixel.blue;
  };
  double* ownColour[3] = {&samples[0].red, &samples[1].green, &samples[2].blue};
  for (int k = 0; k < 3; ++k) {
    if (!taps[k]) continue;
    const double wa = Traits::UnitWeightedAlpha(taps[k]->alpha);
    *ownColour[k] += wa * Traits::Component(colourOf(*taps[k], k));
    samples[k].alpha += wa;
  }
  CompositeOwnColours(plan.info->negative, samples, out);
}

// A plan of whole shifts and copies only (IterationPlan::wholeShifts).
template <class Pixel>
inline void ShiftedPixel(const IterationPlan& plan, int64_t px, int64_t py, Pixel& out) {
  const Pixel* taps[3] = {};
  for (int k = 0; k < 3; ++k) {
    const ChannelPlan& channel = plan.channel[k];
    taps[k] = channel.route == ChannelRoute::kCopy ? taps[plan.info->channel[k].sameAs]
                                                   : ShiftedTap<Pixel>(plan, channel, px, py);
  }
  ShiftedPixelFromTaps<Pixel>(plan, taps, out);
}
