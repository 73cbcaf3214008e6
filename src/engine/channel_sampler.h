// The sampling half of the plain per-pixel function: one channel's bilinear
// sample of the source through its inverse map, with tiling, premultiplied.
// Its pieces (reading and weighing a tap, the four taps around a point) are
// shared by the fast paths.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/channel_sample.h"
#include "engine/pixel_traits.h"
#include "engine/source_mapping.h"
#include "engine/split_info.h"
#include "engine/tap_location.h"

// Which colour sums a sample gathers: all three, or only the one (0 red,
// 1 green, 2 blue) that the compositor will read. Alpha is always summed.
constexpr int kAllComponents = -1;

// Adds one source pixel to `sample`; wa is its tap weight times its alpha.
template <class Pixel, int kComponent = kAllComponents>
inline void AddWeightedPixel(const Pixel& pixel, double wa, ChannelSample& sample) {
  using Traits = PixelTraits<Pixel>;
  if constexpr (kComponent == kAllComponents || kComponent == 0)
    sample.red += wa * Traits::Component(pixel.red);
  if constexpr (kComponent == kAllComponents || kComponent == 1)
    sample.green += wa * Traits::Component(pixel.green);
  if constexpr (kComponent == kAllComponents || kComponent == 2)
    sample.blue += wa * Traits::Component(pixel.blue);
  sample.alpha += wa;
}

// The source pixel at column u, row v of the world; both must lie inside it.
template <class Pixel>
inline const Pixel& SourcePixel(const PF_LayerDef& world, int64_t u, int64_t v) {
  // rowbytes keeps its sign: a world may store its first row last.
  const char* rowStart =
      reinterpret_cast<const char*>(world.data) + static_cast<std::ptrdiff_t>(world.rowbytes) * v;
  return reinterpret_cast<const Pixel*>(rowStart)[u];
}

// Adds one tap (column, row of the layer) with its weight to `sample`.
template <class Pixel>
inline void AddTap(const SplitInfo& info, A_long column, A_long row, double weight,
                   ChannelSample& sample) {
  // Before any tiling or reading, so a tap of weight zero never touches memory.
  if (weight <= 0.0) return;
  const int64_t u = LocateTap(column, ColumnAxis(info), info.tiling);
  if (u == kNoTap) return;
  const int64_t v = LocateTap(row, RowAxis(info), info.tiling);
  if (v == kNoTap) return;
  const Pixel& pixel = SourcePixel<Pixel>(*info.source, u, v);
  AddWeightedPixel(pixel, PixelTraits<Pixel>::WeightedAlpha(weight, pixel.alpha), sample);
}

// The four taps around a source point: the top-left tap's clamped column
// and row, and the taps' bilinear weights (top-left, top-right,
// bottom-left, bottom-right).
struct BilinearTaps {
  A_long column;
  A_long row;
  double weights[4];
};

inline BilinearTaps BilinearTapsAt(SourcePoint p) {
  const double floorX = std::floor(p.sx);
  const double floorY = std::floor(p.sy);
  // From the floored doubles, not the clamped integers.
  const double fx = p.sx - floorX;
  const double fy = p.sy - floorY;
  const double gx = 1.0 - fx;
  const double gy = 1.0 - fy;
  return {TapCoordinate(floorX), TapCoordinate(floorY), {gx * gy, fx * gy, gx * fy, fx * fy}};
}

// Samples at source point `p` with every tap tiled and bounds-tested.
template <class Pixel>
inline void SampleAt(const SplitInfo& info, SourcePoint p, ChannelSample& sample) {
  const BilinearTaps taps = BilinearTapsAt(p);
  AddTap<Pixel>(info, taps.column, taps.row, taps.weights[0], sample);
  AddTap<Pixel>(info, taps.column + 1, taps.row, taps.weights[1], sample);
  AddTap<Pixel>(info, taps.column, taps.row + 1, taps.weights[2], sample);
  AddTap<Pixel>(info, taps.column + 1, taps.row + 1, taps.weights[3], sample);
}

// Samples channel `map` at the output point (X, Y), a pixel centre in render
// pixels. `sample` must be zero on entry.
template <class Pixel>
inline void SampleChannel(const SplitInfo& info, const ChannelMap& map, double X, double Y,
                          ChannelSample& sample) {
  SampleAt<Pixel>(info, MapToSource(map, X, Y), sample);
}
