// The sampling half of the per-pixel function: one channel's bilinear sample
// of the source through its inverse map, with tiling, premultiplied.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/channel_sample.h"
#include "engine/pixel_traits.h"
#include "engine/split_info.h"
#include "engine/tile_coordinate.h"

// Adds one tap (column, row of the layer) with its weight to `sample`.
template <class Pixel>
inline void AddTap(const SplitInfo& info, A_long column, A_long row, double weight,
                   ChannelSample& sample) {
  // Before any tiling or reading, so a tap of weight zero never touches memory.
  if (weight <= 0.0) return;
  const A_long tiledColumn = TileCoordinate(column, info.layerWidth, info.tiling);
  if (tiledColumn == kTapDropped) return;
  const A_long tiledRow = TileCoordinate(row, info.layerHeight, info.tiling);
  if (tiledRow == kTapDropped) return;

  // 64-bit: the source origin may be anywhere in the 32-bit range.
  const int64_t u = int64_t{tiledColumn} - info.sourceOrigin.x;
  const int64_t v = int64_t{tiledRow} - info.sourceOrigin.y;
  if (u < 0 || u >= info.sourceExtent.x || v < 0 || v >= info.sourceExtent.y) return;

  // rowbytes keeps its sign: a world may store its first row last.
  const char* rowStart = reinterpret_cast<const char*>(info.source->data) +
                         static_cast<std::ptrdiff_t>(info.source->rowbytes) * v;
  const Pixel& pixel = reinterpret_cast<const Pixel*>(rowStart)[u];

  using Traits = PixelTraits<Pixel>;
  const double wa = Traits::WeightedAlpha(weight, pixel.alpha);
  sample.red += wa * Traits::Component(pixel.red);
  sample.green += wa * Traits::Component(pixel.green);
  sample.blue += wa * Traits::Component(pixel.blue);
  sample.alpha += wa;
}

// Samples channel `map` at the output point (X, Y), a pixel centre in render
// pixels. `sample` must be zero on entry.
template <class Pixel>
inline void SampleChannel(const SplitInfo& info, const ChannelMap& map, double X, double Y,
                          ChannelSample& sample) {
  // Source pixel centres fall on whole numbers after the half-pixel shift.
  const double sx = ((map.m00 * X + map.m01 * Y) + map.tx) - 0.5;
  const double sy = ((map.m10 * X + map.m11 * Y) + map.ty) - 0.5;
  const double floorX = std::floor(sx);
  const double floorY = std::floor(sy);
  const A_long ix = TapCoordinate(floorX);
  const A_long iy = TapCoordinate(floorY);
  // From the floored doubles, not the clamped integers.
  const double fx = sx - floorX;
  const double fy = sy - floorY;
  const double gx = 1.0 - fx;
  const double gy = 1.0 - fy;

  AddTap<Pixel>(info, ix, iy, gx * gy, sample);
  AddTap<Pixel>(info, ix + 1, iy, fx * gy, sample);
  AddTap<Pixel>(info, ix, iy + 1, gx * fy, sample);
  AddTap<Pixel>(info, ix + 1, iy + 1, fx * fy, sample);
}
