#include "engine/fast/iteration_plan.h"

#include <algorithm>
#include <cmath>

#include "engine/channel_sampler.h"
#include "engine/fast/lane_roads.h"
#include "engine/fast/own_colour_compositor.h"
#include "engine/tap_location.h"

namespace {

// Whole translations up to this size keep X + tx exact for every output
// position a 32-bit origin allows.
constexpr double kLargestWholeShift = kTapCoordinateLimit;

bool IsWhole(double value) {
  return std::floor(value) == value && std::fabs(value) <= kLargestWholeShift;
}

// m00 = m11 = 1 and m01 = m10 = 0 make sx = Px + tx exactly; with a whole tx
// (and ty) fx = fy = 0, so only tap 0 has a weight, and it is 1.
bool IsWholeShift(const ChannelMap& map) {
  return map.m00 == 1.0 && map.m11 == 1.0 && map.m01 == 0.0 && map.m10 == 0.0 && IsWhole(map.tx) &&
         IsWhole(map.ty);
}

ReadableArea MakeReadableArea(const SplitInfo& info) {
  const int64_t limit = kTapCoordinateLimit;
  ReadableArea area;
  area.left = std::max<int64_t>(0, info.sourceOrigin.x);
  area.top = std::max<int64_t>(0, info.sourceOrigin.y);
  area.right = std::min<int64_t>(
      {info.layerWidth, int64_t{info.sourceOrigin.x} + info.sourceExtent.x, limit});
  area.bottom = std::min<int64_t>(
      {info.layerHeight, int64_t{info.sourceOrigin.y} + info.sourceExtent.y, limit});
  if (area.right <= area.left || area.bottom <= area.top) area = {0, 0, 0, 0};
  return area;
}

// With every tap opaque (alpha 255, so wa = 1) each output colour depends
// only on its own source byte, and the output alpha is full: run the
// sampler's sums and the compositor once per byte.
void FillOpaqueColours(const SplitInfo& info, A_u_char (&colours)[256]) {
  for (int value = 0; value < 256; ++value) {
    const A_u_char byte = static_cast<A_u_char>(value);
    const PF_Pixel opaque{255, byte, byte, byte};
    const double wa = PixelTraits<PF_Pixel>::UnitWeightedAlpha(opaque.alpha);
    ChannelSample samples[3] = {};
    for (ChannelSample& sample : samples) AddWeightedPixel(opaque, wa, sample);
    PF_Pixel out;
    CompositeOwnColours(info.negative, samples, out);
    colours[value] = out.red;  // green and blue are the same sums, stored alike
  }
}

}  // namespace

IterationPlan MakeIterationPlan(const SplitInfo& info) {
  IterationPlan plan{};
  plan.info = &info;
  plan.readable = MakeReadableArea(info);
  plan.lanes = &ChosenLaneRoad();

  // Without the hue mix the compositor reads one colour of each sample: the
  // channel's own. A sample copied by later channels serves theirs too.
  unsigned needed[3] = {1u << 0, 1u << 1, 1u << 2};
  for (int k = 1; k < 3; ++k) {
    if (info.channel[k].sameAs >= 0) needed[info.channel[k].sameAs] |= needed[k];
  }
  for (int k = 0; k < 3; ++k) {
    const ChannelMap& map = info.channel[k];
    ChannelPlan& channel = plan.channel[k];
    if (map.sameAs >= 0) {
      channel.route = ChannelRoute::kCopy;
    } else if (IsWholeShift(map)) {
      channel.route = ChannelRoute::kWholeShift;
      channel.shiftX = static_cast<int64_t>(map.tx);
      channel.shiftY = static_cast<int64_t>(map.ty);
    } else {
      channel.route = ChannelRoute::kAffine;
    }
    const bool single = needed[k] == 1u || needed[k] == 2u || needed[k] == 4u;
    channel.component = info.hueIdentity && single ? (needed[k] == 1u   ? 0
                                                      : needed[k] == 2u ? 1
                                                                        : 2)
                                                   : kAllComponents;
  }
  for (int k = 0; k < 3; ++k) {
    if (plan.channel[k].route != ChannelRoute::kAffine) continue;
    plan.tapColumnsPerColumn += std::fabs(info.channel[k].m00);
    plan.tapRowsPerColumn += std::fabs(info.channel[k].m10);
  }
  plan.ownSums = true;
  for (int k = 0; k < 3; ++k) {
    if (plan.channel[k].route == ChannelRoute::kCopy || plan.channel[k].component != k) {
      plan.ownSums = false;
    }
  }
  plan.wholeShifts = true;
  for (const ChannelPlan& channel : plan.channel) {
    if (channel.route == ChannelRoute::kAffine) plan.wholeShifts = false;
  }
  if (plan.wholeShifts && info.hueIdentity) {
    FillOpaqueColours(info, plan.opaqueColour);
    plan.opaqueColourIsIdentity = true;
    for (int value = 0; value < 256; ++value) {
      if (plan.opaqueColour[value] != value) plan.opaqueColourIsIdentity = false;
    }
  }
  return plan;
}
