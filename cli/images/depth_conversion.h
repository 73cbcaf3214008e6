// The host's 16-bit pixels are full at 32768, files' at 65535. Both ways are
// computed in double arithmetic in this order, so a file value that is the
// image of a host value comes back unchanged.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "host_runtime/world.h"

namespace prismdrifter {

inline uint16_t FileToHost16(uint16_t fileValue) {
  return static_cast<uint16_t>(std::floor(fileValue * 32768.0 / 65535.0 + 0.5));
}

inline uint16_t HostToFile16(double hostValue) {
  double clamped = std::min(std::max(hostValue, 0.0), 32768.0);
  return static_cast<uint16_t>(std::floor(clamped * 65535.0 / 32768.0 + 0.5));
}

// A normalised value (1.0 full) as an integer of `full`, the way image
// libraries quantise: clamped to [0, 1] and rounded to nearest.
inline double Quantise(double normalised, double full) {
  if (!(normalised > 0.0)) return 0.0;  // also NaN
  return std::floor(std::min(normalised, 1.0) * full + 0.5);
}

// A double as a float component; beyond the float range it becomes an
// infinity of its sign instead of an undefined conversion.
inline float ToFloatComponent(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (value > kLargest) return std::numeric_limits<float>::infinity();
  if (value < -kLargest) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// Full alpha at a depth.
inline double FullAtDepth(host_runtime::Depth depth) {
  return depth == host_runtime::Depth::k8    ? 255.0
         : depth == host_runtime::Depth::k16 ? 32768.0
                                             : 1.0;
}

// A normalised value at a depth: 8 and 16 bits rounded and saturated as the
// file's own integers would be, float as the nearest float.
inline double AtDepth(double value, host_runtime::Depth depth) {
  if (depth == host_runtime::Depth::k8) return Quantise(value, 255.0);
  if (depth == host_runtime::Depth::k16)
    return static_cast<double>(FileToHost16(static_cast<uint16_t>(Quantise(value, 65535.0))));
  return ToFloatComponent(value);
}

}  // namespace prismdrifter
