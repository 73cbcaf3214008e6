// One channel's sample by the road its plan names. Every road adds the same
// products in the same order as SampleChannel, so the sums it gathers are
// bit for bit the plain ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/channel_sampler.h"
#include "engine/iteration_plan.h"

// The one tap of a whole-pixel shift at output pixel (px, py), tiled and
// bounds-tested as AddTap does; null when it is dropped. Its weight is 1.
template <class Pixel>
inline const Pixel* ShiftedTap(const IterationPlan& plan, const ChannelPlan& channel, int64_t px,
                               int64_t py) {
  const SplitInfo& info = *plan.info;
  int64_t column = px + channel.shiftX;
  int64_t row = py + channel.shiftY;
  if (!plan.readable.Holds(column, row)) {
    // sx is exactly px + shiftX: the clamp of TapCoordinate, then tiling.
    const int64_t limit = kTapCoordinateLimit;
    column = TileCoordinate(static_cast<A_long>(std::clamp(column, -limit, limit)),
                            info.layerWidth, info.tiling);
    row = TileCoordinate(static_cast<A_long>(std::clamp(row, -limit, limit)), info.layerHeight,
                         info.tiling);
    if (column == kTapDropped || row == kTapDropped) return nullptr;
    const int64_t u = column - info.sourceOrigin.x;
    const int64_t v = row - info.sourceOrigin.y;
    if (u < 0 || u >= info.sourceExtent.x || v < 0 || v >= info.sourceExtent.y) return nullptr;
  }
  return &SourcePixel<Pixel>(*info.source, column - info.sourceOrigin.x,
                             row - info.sourceOrigin.y);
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

// SampleAt with each axis tiled once: the taps' two columns and two rows
// are tiled up front (tiling reads nothing), then each tap is weight-tested,
// dropped and bounds-tested in AddTap's order. Gathers the colour sum
// kComponent (or all of them).
template <class Pixel, int kComponent>
inline void SampleTiled(const SplitInfo& info, SourcePoint p, ChannelSample& sample) {
  const BilinearTaps taps = BilinearTapsAt(p);
  const double(&weights)[4] = taps.weights;
  const A_long columns[2] = {TileCoordinate(taps.column, info.layerWidth, info.tiling),
                             TileCoordinate(taps.column + 1, info.layerWidth, info.tiling)};
  const A_long rows[2] = {TileCoordinate(taps.row, info.layerHeight, info.tiling),
                          TileCoordinate(taps.row + 1, info.layerHeight, info.tiling)};
  for (int t = 0; t < 4; ++t) {
    if (weights[t] <= 0.0) continue;
    const A_long column = columns[t & 1];
    const A_long row = rows[t >> 1];
    if (column == kTapDropped || row == kTapDropped) continue;
    const int64_t u = int64_t{column} - info.sourceOrigin.x;
    const int64_t v = int64_t{row} - info.sourceOrigin.y;
    if (u < 0 || u >= info.sourceExtent.x || v < 0 || v >= info.sourceExtent.y) continue;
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
