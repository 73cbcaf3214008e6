// Host angles arrive as 16.16 fixed-point degrees.
#pragma once

#include "host/effect_api.h"

// Degrees to radians: the double nearest to pi / 180.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Scaled in two separate roundings, in this order, so every build gets the
// same bits.
inline double FixedDegreesToRadians(PF_Fixed value) {
  return static_cast<double>(value) * 0x1p-16 * kRadiansPerDegree;
}
