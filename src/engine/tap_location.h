// Where a tap lands in the source world. Every sampler takes the same road
// from a source coordinate to a source pixel: clamp the floored coordinate,
// tile it into the layer, move it into the source world, test the bounds.
// One axis at a time: the row filler settles a row once for many columns.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/split_info.h"
#include "engine/tile_coordinate.h"

// Floored source coordinates can be of any size: tiny channel scales give
// maps near 1e10, corrupt values infinities and NaN. Clamping into +-2^30
// keeps the integer conversion and the neighbour's + 1 defined; the tap still
// goes through tiling and the bounds test, so no read leaves the source
// world. NaN goes to the low end.
constexpr A_long kTapCoordinateLimit = A_long{1} << 30;

inline A_long TapCoordinate(double floored) {
  constexpr double limit = static_cast<double>(kTapCoordinateLimit);
  if (!(floored >= -limit)) return -kTapCoordinateLimit;
  if (floored > limit) return kTapCoordinateLimit;
  return static_cast<A_long>(floored);
}

// The same clamp for a coordinate that is whole already: a whole-pixel
// shift's one tap, whose source coordinate is exactly its own floor.
inline A_long WholeTapCoordinate(int64_t whole) {
  const int64_t limit = kTapCoordinateLimit;
  return static_cast<A_long>(std::clamp(whole, -limit, limit));
}

// One axis of the layer and of the source world on it.
struct TapAxis {
  A_long period;  // the layer's size: tiling's period
  A_long origin;  // render-pixel position of the source world's first pixel
  A_long extent;  // readable source pixels from there
};

inline TapAxis ColumnAxis(const SplitInfo& info) {
  return {info.layerWidth, info.sourceOrigin.x, info.sourceExtent.x};
}
inline TapAxis RowAxis(const SplitInfo& info) {
  return {info.layerHeight, info.sourceOrigin.y, info.sourceExtent.y};
}

// LocateTap's answer for a tap that falls away or lies outside the source.
constexpr int64_t kNoTap = -1;

// The source world's column (or row) of the tap at clamped coordinate `c`
// (a neighbour's is the clamped coordinate + 1, not clamped again: that
// would move Repeat and Mirror taps at the limit), or kNoTap. Inlining is
// left to the compiler: forcing it (here or in TileCoordinate) keeps the
// tiled fallback out of the lanes and costs more instructions than it saves.
inline int64_t LocateTap(A_long c, const TapAxis& axis, A_long tiling) {
  const A_long tiled = TileCoordinate(c, axis.period, tiling);
  if (tiled == kTapDropped) return kNoTap;
  // 64-bit: the source origin may be anywhere in the 32-bit range.
  const int64_t index = int64_t{tiled} - axis.origin;
  return index >= 0 && index < axis.extent ? index : kNoTap;
}
