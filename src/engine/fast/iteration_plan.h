// The fast paths' plan: what IteratePixels works out once per iteration so
// that most output pixels take a short road to the very bits FillFunc would
// give them.
#pragma once

#include <cstdint>

#include "engine/split_info.h"

struct LaneBackend;

enum class ChannelRoute : uint8_t {
  kCopy,        // sameAs: the earlier channel's sample
  kWholeShift,  // a translation by whole pixels: one tap of weight 1
  kAffine,      // anything else: four bilinear taps
};

struct ChannelPlan {
  ChannelRoute route;
  int component;  // the colour sum the compositor reads, or kAllComponents
  // kWholeShift: output pixel (Px, Py) shows layer pixel (Px + shiftX, Py + shiftY).
  int64_t shiftX;
  int64_t shiftY;
};

// Layer columns [left, right) and rows [top, bottom) that tiling leaves alone
// and the source world holds: a tap there is read directly. Kept inside the
// range in which tap coordinates are exact.
struct ReadableArea {
  int64_t left, top, right, bottom;

  bool Holds(int64_t column, int64_t row) const {
    return column >= left && column < right && row >= top && row < bottom;
  }
  // Whether the four taps around (floorX, floorY) all lie inside. False for
  // NaN and infinities.
  bool HoldsFourTaps(double floorX, double floorY) const {
    return floorX >= static_cast<double>(left) && floorX < static_cast<double>(right - 1) &&
           floorY >= static_cast<double>(top) && floorY < static_cast<double>(bottom - 1);
  }
};

struct IterationPlan {
  const SplitInfo* info;
  ChannelPlan channel[3];
  ReadableArea readable;
  // Every channel a whole shift or a copy (with a hue mix or without): the
  // whole shifts' roads fill its rows and its pixels.
  bool wholeShifts;
  // No hue mix and no copied channel: the compositor reads channel k's
  // colour sum k alone, and its alpha.
  bool ownSums;
  // wholeShifts without a hue mix, at 8 bits with all three taps opaque: the stored colour byte
  // of each source colour byte, worked out by the compositor itself.
  A_u_char opaqueColour[256];
  // opaqueColour gives back every byte unchanged (it does for both blends).
  bool opaqueColourIsIdentity;
  // Summed over the affine channels: how far their taps move along an
  // output row for each output column, in source columns and in source
  // rows. A turned map crosses many source rows, each tap reading a cache
  // line of each, so that one output row may read more of the source than
  // the first-level cache keeps (the row filler's TileShapeOf).
  double tapColumnsPerColumn;
  double tapRowsPerColumn;
  // The lanes' road: the row filler's functions that work several pixels
  // side by side, of the instruction set the road table chose for this
  // processor (lane_roads.h).
  const LaneBackend* lanes;
};

// The plan for `info`, which must not change while the plan is in use.
IterationPlan MakeIterationPlan(const SplitInfo& info);
