// Test helper: the one equality rule of the exactness contract. Bit for bit,
// except that any NaN matches any NaN: which NaN an operation passes on
// depends on the operand order the compiler picks for a commutative sum or
// product, which no source order fixes. The sign of zero counts.
#pragma once

#include <cmath>
#include <cstring>

#include "engine/channel_sample.h"
#include "host/effect_api.h"

inline bool SameDouble(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool SameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool SameBits(const PF_Pixel& a, const PF_Pixel& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool SameBits(const PF_Pixel16& a, const PF_Pixel16& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool SameBits(const PF_PixelFloat& a, const PF_PixelFloat& b) {
  return SameFloat(a.alpha, b.alpha) && SameFloat(a.red, b.red) && SameFloat(a.green, b.green) &&
         SameFloat(a.blue, b.blue);
}

// Alpha and the colour sums kept by a road that gathers one (`component`
// 0 red, 1 green, 2 blue) or all of them (any other value).
inline bool SameKeptSums(const ChannelSample& got, const ChannelSample& expected, int component) {
  auto kept = [component](int c) { return component < 0 || component > 2 || component == c; };
  return SameDouble(got.alpha, expected.alpha) && (!kept(0) || SameDouble(got.red, expected.red)) &&
         (!kept(1) || SameDouble(got.green, expected.green)) &&
         (!kept(2) || SameDouble(got.blue, expected.blue));
}
