// The lane compositor: a run's sums, channel by channel and lane after lane,
// composited 2, 4 or 8 pixels at a time, lane i an output pixel. Without a
// hue mix each channel's own colour is read (own_colour_lanes.h); with one,
// the three mixed colours are formed from every colour sum, each
// coefficient taken once for all the lanes. Each lane does exactly the
// scalar compositor's operations on the same values in the same order
// (channel_compositor.h, own_colour_compositor.h), so each pixel keeps its
// bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/channel_compositor.h"
#include "engine/channel_sample.h"
#include "engine/fast/own_colour_compositor.h"
#include "engine/fast/rows/lane_sampler.h"
#include "engine/fast/rows/own_colour_lanes.h"
#include "engine/fast/rows/row_filler.h"

// A run's sums: colour[k][c][i] is channel k's colour sum c (0 red, 1 green,
// 2 blue) at pixel i of the run, alpha[k][i] its alpha. A sum the
// compositor does not read may hold anything.
struct RunSums {
  alignas(64) double colour[3][3][kPlannedRun];
  alignas(64) double alpha[3][kPlannedRun];
};

// The hue mix's coefficients, each in every lane: held by the caller for
// a run, as the pixels' stores (bytes, which may alias anything) would
// otherwise have each one loaded again for every group of lanes.
template <int kLanes>
struct HueMixLanes {
  typename LaneVectors<kLanes>::Doubles of[27];
};

template <int kLanes>
__attribute__((always_inline)) inline void MakeHueMixLanes(const double (&hueMix)[27],
                                                           HueMixLanes<kLanes>& lanes) {
  for (int n = 0; n < 27; ++n) lanes.of[n] = typename LaneVectors<kLanes>::Doubles{} + hueMix[n];
}

// Pixels out[0] .. out[kLanes - 1] from every colour sum colour[k][j] and
// alpha alpha[k] of the three channels, composited as CompositePixel
// composites them with the hue mix `hue`; kNegative for Negative Add.
template <int kLanes, bool kNegative, class Pixel>
__attribute__((always_inline)) inline void CompositeMixedLanes(
    const HueMixLanes<kLanes>& hue, const typename LaneVectors<kLanes>::Doubles (&colour)[3][3],
    const typename LaneVectors<kLanes>::Doubles (&alpha)[3], Pixel* out) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  const Doubles larger10 = alpha[1] < alpha[0] ? alpha[0] : alpha[1];
  const Doubles A = alpha[2] < larger10 ? larger10 : alpha[2];
  Doubles v[3][3];
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) v[k][j] = kNegative ? alpha[k] - colour[k][j] : colour[k][j];
  }
  Doubles mixed[3];
  for (int i = 0; i < 3; ++i) {
    Doubles p[3];
    for (int k = 0; k < 3; ++k) {
      const Doubles* row = &hue.of[9 * k + 3 * i];
      p[k] = (v[k][0] * row[0] + v[k][1] * row[1]) + v[k][2] * row[2];
    }
    mixed[i] = (p[0] + p[1]) + p[2];
    if constexpr (kNegative) mixed[i] = A - mixed[i];
  }
  StoreUnpremultipliedLanes<kLanes>(A, mixed, out);
}

// Pixels [0, end) of a run, kLanes at a time, from every colour sum with
// the hue mix; returns where the groups ended.
template <int kLanes, bool kNegative, class Pixel>
__attribute__((always_inline)) inline int64_t CompositeMixedRun(const double (&hueMix)[27],
                                                                const RunSums& sums, int64_t count,
                                                                Pixel* pixels) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  HueMixLanes<kLanes> hue;
  MakeHueMixLanes(hueMix, hue);
  int64_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    // Written out, not in a loop over the channels: on four lanes GCC
    // kept that loop and moved the vectors in 16-byte halves through the
    // stack (see CompositeRunSums), a third of the group's instructions.
    Doubles colour[3][3], alpha[3];
    std::memcpy(&colour[0][0], &sums.colour[0][0][i], sizeof(Doubles));
    std::memcpy(&colour[0][1], &sums.colour[0][1][i], sizeof(Doubles));
    std::memcpy(&colour[0][2], &sums.colour[0][2][i], sizeof(Doubles));
    std::memcpy(&colour[1][0], &sums.colour[1][0][i], sizeof(Doubles));
    std::memcpy(&colour[1][1], &sums.colour[1][1][i], sizeof(Doubles));
    std::memcpy(&colour[1][2], &sums.colour[1][2][i], sizeof(Doubles));
    std::memcpy(&colour[2][0], &sums.colour[2][0][i], sizeof(Doubles));
    std::memcpy(&colour[2][1], &sums.colour[2][1][i], sizeof(Doubles));
    std::memcpy(&colour[2][2], &sums.colour[2][2][i], sizeof(Doubles));
    std::memcpy(&alpha[0], &sums.alpha[0][i], sizeof(Doubles));
    std::memcpy(&alpha[1], &sums.alpha[1][i], sizeof(Doubles));
    std::memcpy(&alpha[2], &sums.alpha[2][i], sizeof(Doubles));
    CompositeMixedLanes<kLanes, kNegative>(hue, colour, alpha, &pixels[i]);
  }
  return i;
}

// Pixels [0, count) of a run from its sums, kLanes at a time, and the last
// few one by one: each channel's own colour (colour[k][k]) without a hue
// mix, every colour with one.
template <int kLanes, class Pixel>
__attribute__((always_inline)) inline void CompositeRunSums(const SplitInfo& info,
                                                            const RunSums& sums, int64_t count,
                                                            Pixel* pixels) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  const bool negative = info.negative;
  int64_t i = 0;
  // Each vector loaded whole by memcpy: copied in a loop over the
  // channels, GCC moved them in 16-byte halves through the stack and then
  // read them back whole, and every such read waited for the halves.
  if (info.hueIdentity) {
    for (; i + kLanes <= count; i += kLanes) {
      Doubles colour[3], alpha[3];
      std::memcpy(&colour[0], &sums.colour[0][0][i], sizeof(Doubles));
      std::memcpy(&colour[1], &sums.colour[1][1][i], sizeof(Doubles));
      std::memcpy(&colour[2], &sums.colour[2][2][i], sizeof(Doubles));
      std::memcpy(&alpha[0], &sums.alpha[0][i], sizeof(Doubles));
      std::memcpy(&alpha[1], &sums.alpha[1][i], sizeof(Doubles));
      std::memcpy(&alpha[2], &sums.alpha[2][i], sizeof(Doubles));
      CompositeOwnLanes<kLanes>(negative, colour, alpha, &pixels[i]);
    }
  } else if (negative) {
    i = CompositeMixedRun<kLanes, true>(info.hueMix, sums, count, pixels);
  } else {
    i = CompositeMixedRun<kLanes, false>(info.hueMix, sums, count, pixels);
  }
  for (; i < count; ++i) {
    ChannelSample samples[3] = {};
    for (int k = 0; k < 3; ++k) {
      samples[k].alpha = sums.alpha[k][i];
      // Without a hue mix only each channel's own colour was summed.
      const bool every = !info.hueIdentity;
      if (every || k == 0) samples[k].red = sums.colour[k][0][i];
      if (every || k == 1) samples[k].green = sums.colour[k][1][i];
      if (every || k == 2) samples[k].blue = sums.colour[k][2][i];
    }
    if (info.hueIdentity) {
      CompositeOwnColours(negative, samples, pixels[i]);
    } else {
      CompositePixel(info, samples, pixels[i]);
    }
  }
}
