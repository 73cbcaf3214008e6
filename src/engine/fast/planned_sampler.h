// One channel's sample by the road its plan names. Every road adds the same
// products in the same order as SampleChannel, so the sums it gathers are
// bit for bit the plain ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/channel_sampler.h"
#include "engine/fast/iteration_plan.h"

// The one tap of a whole-pixel shift at output pixel (px, py), located as
// AddTap locates it; null when it falls away. Its weight is 1.
template <class Pixel>
inline const Pixel* ShiftedTap(const IterationPlan& plan, const ChannelPlan& channel, int64_t px,
                               int64_t py) {
  const SplitInfo& info = *plan.info;
  const int64_t column = px + channel.shiftX;
  const int64_t row = py + channel.shiftY;
  int64_t u, v;
  if (plan.readable.Holds(column, row)) {
    u = column - info.sourceOrigin.x;
    v = row - info.sourceOrigin.y;
  } else {
    // sx is exactly px + shiftX, so the tap coordinate is its clamp.
    u = LocateTap(WholeTapCoordinate(column), ColumnAxis(info), info.tiling);
    v = LocateTap(WholeTapCoordinate(row), RowAxis(info), info.tiling);
    if (u == kNoTap || v == kNoTap) return nullptr;
  }
  return &SourcePixel<Pixel>(*info.source, u, v);
}

// A whole-pixel shift: one tap of weight 1, read without the bilinear steps.
template <class Pixel, int kComponent>
inline void SampleShifted(const IterationPlan& plan, const ChannelPlan& channel, int64_t px,
                          int64_t py, ChannelSample& sample) {
  if (const Pixel* pixel = ShiftedTap<Pixel>(plan, channel, px, py)) {
    AddWeightedPixel<Pixel, kComponent>(*pixel, PixelTraits<Pixel>::UnitWeightedAlpha(pixel->alpha),
                                        sample);
  }
}

// A tap read directly; weights of zero or less are skipped as AddTap does.
template <class Pixel, int kComponent>
inline void AddInsideTap(const Pixel& pixel, double weight, ChannelSample& sample) {
  if (weight <= 0.0) return;
  AddWeightedPixel<Pixel, kComponent>(pixel, PixelTraits<Pixel>::WeightedAlpha(weight, pixel.alpha),
                                      sample);
}

// The four taps around a point inside the readable area: upper[0],
// upper[1], lower[0], lower[1], with the point's fractions fx and fy, added
// as SampleAt adds them; taps of weight zero or less are skipped.
template <class Pixel, int kComponent>
inline void AddFourTaps(const Pixel* upper, const Pixel* lower, double fx, double fy,
                        ChannelSample& sample) {
  const double gx = 1.0 - fx;
  const double gy = 1.0 - fy;
  const double weights[4] = {gx * gy, fx * gy, gx * fy, fx * fy};
  const Pixel* taps[4] = {&upper[0], &upper[1], &lower[0], &lower[1]};
  if constexpr (std::is_same_v<Pixel, PF_Pixel>) {
    // The four divisions by 255, two to an instruction: each lane is the
    // same correctly rounded quotient. Taps of weight zero or less are
    // divided too (harmlessly: all four lie inside) but not added.
    using Pair = double __attribute__((vector_size(16)));
    const Pair full = {255.0, 255.0};
    const Pair upperWa = Pair{weights[0] * upper[0].alpha, weights[1] * upper[1].alpha} / full;
    const Pair lowerWa = Pair{weights[2] * lower[0].alpha, weights[3] * lower[1].alpha} / full;
    const double wa[4] = {upperWa[0], upperWa[1], lowerWa[0], lowerWa[1]};
    for (int t = 0; t < 4; ++t) {
      if (!(weights[t] <= 0.0)) AddWeightedPixel<Pixel, kComponent>(*taps[t], wa[t], sample);
    }
  } else {
    for (int t = 0; t < 4; ++t) AddInsideTap<Pixel, kComponent>(*taps[t], weights[t], sample);
  }
}

// SampleAt with each axis located once: the taps' two columns and two rows
// are located up front (that reads nothing), then each tap is weight-tested
// and read in AddTap's order. Gathers the colour sum kComponent (or all).
template <class Pixel, int kComponent>
inline void SampleTiled(const SplitInfo& info, SourcePoint p, ChannelSample& sample) {
  const BilinearTaps taps = BilinearTapsAt(p);
  const double(&weights)[4] = taps.weights;
  const TapAxis columnAxis = ColumnAxis(info);
  const TapAxis rowAxis = RowAxis(info);
  const int64_t columns[2] = {LocateTap(taps.column, columnAxis, info.tiling),
                              LocateTap(taps.column + 1, columnAxis, info.tiling)};
  const int64_t rows[2] = {LocateTap(taps.row, rowAxis, info.tiling),
                           LocateTap(taps.row + 1, rowAxis, info.tiling)};
  for (int t = 0; t < 4; ++t) {
    if (weights[t] <= 0.0) continue;
    const int64_t u = columns[t & 1];
    const int64_t v = rows[t >> 1];
    if (u == kNoTap || v == kNoTap) continue;
    const Pixel& pixel = SourcePixel<Pixel>(*info.source, u, v);
    AddWeightedPixel<Pixel, kComponent>(
        pixel, PixelTraits<Pixel>::WeightedAlpha(weights[t], pixel.alpha), sample);
  }
}

// Any map: when all four taps lie in the readable area, tiling and the
// bounds test change nothing and are left out.
template <class Pixel, int kComponent>
inline void SampleMapped(const IterationPlan& plan, const ChannelMap& map, double X, double Y,
                         ChannelSample& sample) {
  const SplitInfo& info = *plan.info;
  const SourcePoint p = MapToSource(map, X, Y);
  const double floorX = std::floor(p.sx);
  const double floorY = std::floor(p.sy);
  if (!plan.readable.HoldsFourTaps(floorX, floorY)) {
    SampleTiled<Pixel, kComponent>(info, p, sample);
    return;
  }
  const int64_t u = static_cast<int64_t>(floorX) - info.sourceOrigin.x;
  const int64_t v = static_cast<int64_t>(floorY) - info.sourceOrigin.y;
  AddFourTaps<Pixel, kComponent>(&SourcePixel<Pixel>(*info.source, u, v),
                                 &SourcePixel<Pixel>(*info.source, u, v + 1), p.sx - floorX,
                                 p.sy - floorY, sample);
}
