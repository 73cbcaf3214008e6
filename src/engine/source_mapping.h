// Output pixel to source point: pixel centres and the half-pixel shift,
// written once for the scalar and the vector samplers alike.
#pragma once

#include <cstdint>

#include "engine/split_info.h"

// Pixel i covers [i, i + 1): its centre. Exact for every 64-bit position a
// 32-bit origin and offset allow.
__attribute__((always_inline)) inline double PixelCentre(int64_t index) {
  return static_cast<double>(index) + 0.5;
}

// One source coordinate of a map at output centre X, shifted by half a
// pixel so that source pixel centres fall on whole numbers:
// ((along x X + across) + offset) - 0.5, across being the other axis's
// product (m01 x Y or m11 x Y, formed once per row by the row filler).
// Value is a double or a vector of doubles: each lane does the same
// operations in the same order. Vectors go by reference, so that the AVX2
// lanes pass none across the ABI.
template <class Value>
__attribute__((always_inline)) inline void SourceCoordinateOf(double along, const Value& X,
                                                              double across, double offset,
                                                              Value& out) {
  out = ((along * X + across) + offset) - 0.5;
}

__attribute__((always_inline)) inline double SourceCoordinate(double along, double X, double across,
                                                              double offset) {
  double out;
  SourceCoordinateOf(along, X, across, offset, out);
  return out;
}

// The source point of one channel at one output point, before flooring.
struct SourcePoint {
  double sx;
  double sy;
};

inline SourcePoint MapToSource(const ChannelMap& map, double X, double Y) {
  return {SourceCoordinate(map.m00, X, map.m01 * Y, map.tx),
          SourceCoordinate(map.m10, X, map.m11 * Y, map.ty)};
}
