// A whole shift's taps along one output row: the source row it reads, and
// each column's tap in it, located as ShiftedTap locates them.
#pragma once

#include <cstdint>

#include "engine/channel_sampler.h"
#include "engine/fast/iteration_plan.h"
#include "engine/tap_location.h"

// The source row a whole shift reads for layer row `row`; null when the
// row's taps fall away. Needs a source world.
template <class Pixel>
const Pixel* ShiftedSourceRow(const IterationPlan& plan, int64_t row) {
  const SplitInfo& info = *plan.info;
  int64_t v = row - info.sourceOrigin.y;
  if (row < plan.readable.top || row >= plan.readable.bottom) {
    v = LocateTap(WholeTapCoordinate(row), RowAxis(info), info.tiling);
    if (v == kNoTap) return nullptr;
  }
  return &SourcePixel<Pixel>(*info.source, 0, v);
}

// Channel `channel`'s tap for output column x along `sourceRow`, the
// source row ShiftedSourceRow gave it (null: the row's taps fall away).
template <class Pixel>
inline const Pixel* TapAlongRow(const IterationPlan& plan, const ChannelPlan& channel,
                                const Pixel* sourceRow, int64_t x) {
  if (!sourceRow) return nullptr;
  const SplitInfo& info = *plan.info;
  const int64_t column = x + channel.shiftX;
  int64_t u = column - info.sourceOrigin.x;
  if (column < plan.readable.left || column >= plan.readable.right) {
    u = LocateTap(WholeTapCoordinate(column), ColumnAxis(info), info.tiling);
    if (u == kNoTap) return nullptr;
  }
  return &sourceRow[u];
}
