// Test helper: a hand-made plan in which every channel samples the source
// through the identity map, and one FillFunc call at a time.
#pragma once

#include <cstring>

#include "engine/reference/fill_func.h"
#include "engine/split_info.h"

inline ChannelMap IdentityMap(double tx = 0.0, double ty = 0.0) {
  return ChannelMap{1.0, 0.0, 0.0, 1.0, tx, ty, -1};
}

// The source world covers the layer from (0, 0); all three channels share
// channel 0's identity map; no hue shift; Add.
inline SplitInfo SamplingPlan(const PF_LayerDef* source, A_long tiling = 1) {
  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  info.channel[0] = IdentityMap();
  info.channel[1] = IdentityMap();
  info.channel[2] = IdentityMap();
  info.channel[1].sameAs = 0;
  info.channel[2].sameAs = 0;
  for (int k = 0; k < 3; ++k) info.hueMix[9 * k + 3 * k + k] = 1.0;
  info.hueIdentity = true;
  info.tiling = tiling;
  info.source = source;
  if (source) {
    info.sourceExtent = {source->width, source->height};
    info.layerWidth = source->width;
    info.layerHeight = source->height;
  }
  return info;
}

template <class Pixel>
Pixel FillOne(const SplitInfo& info, A_long x, A_long y) {
  Pixel in{}, out{};
  FillFunc<Pixel>(const_cast<SplitInfo*>(&info), x, y, &in, &out);
  return out;
}
