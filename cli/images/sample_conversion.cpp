/*
 * Converts runs of image samples between 8-bit, 16-bit, half and float. ConvertSamples copies
 * equal kinds as bytes, maps the two integer kinds onto each other in integer arithmetic, and
 * takes the other pairs through a float: AsFloat widens the source, then InGroup, Alone or
 * HalfFromFloat narrows it. Which integer rounding applies depends on a sample's index within the
 * call, so splitting a run into several calls can change the result.
 */
#include "images/sample_conversion.h"

#include <cmath>
#include <cstring>

namespace prismdrifter {
namespace {

// The image library turns floats into integers in groups of four, scaled,
// clamped and rounded half away from zero; the last count % 4 samples of a
// call one at a time, by adding a half and truncating, which differs where
// the sum rounds up (0.5 / 255 in float becomes 1 there, 0 in a group).
constexpr size_t kGroup = 4;

template <class Integer>
Integer InGroup(float value, float full) {
  const float scaled = value * full;
  if (!(scaled > 0.0f)) return 0;  // also NaN
  // Clamped before the cast, as casting a float beyond the integer's range is undefined.
  return static_cast<Integer>(std::round(scaled < full ? scaled : full));
}

template <class Integer>
Integer Alone(float value, float full) {
  const float scaled = value * full + 0.5f;
  if (!(scaled > 0.0f)) return 0;  // also NaN
  return static_cast<Integer>(scaled < full ? scaled : full);
}

// Integers come out as 0 to 1; half and float pass unclamped, which leaves the limits to InGroup
// and Alone.
float AsFloat(SampleKind kind, const void* samples, size_t i) {
  switch (kind) {
    case SampleKind::kUint8:
      return static_cast<const uint8_t*>(samples)[i] * (1.0f / 255.0f);
    case SampleKind::kUint16:
      return static_cast<const uint16_t*>(samples)[i] * (1.0f / 65535.0f);
    case SampleKind::kHalf:
      return FloatFromHalf(static_cast<const uint16_t*>(samples)[i]);
    case SampleKind::kFloat:
      break;
  }
  return static_cast<const float*>(samples)[i];
}

}  // namespace

float FloatFromHalf(uint16_t bits) {
  const uint32_t sign = static_cast<uint32_t>(bits & 0x8000u) << 16;
  const uint32_t exponent = (bits >> 10) & 0x1fu;
  uint32_t mantissa = bits & 0x3ffu;
  uint32_t out;
  if (exponent == 0x1f) {
    out = sign | 0x7f800000u | (mantissa << 13);  // infinity or NaN
  } else if (exponent != 0) {
    // 112 is the difference of the exponent biases, 127 - 15: 1.0 is 0x3c00 with exponent 15 and
    // gets 127.
    out = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    out = sign;
  } else {  // subnormal: normalise
    // 0x0001 takes ten shifts, so e ends at 103, which is 2^-24; the leading bit is then implicit
    // and masked off.
    int e = 113;
    while (!(mantissa & 0x400u)) {
      mantissa <<= 1;
      --e;
    }
    out = sign | (static_cast<uint32_t>(e) << 23) | ((mantissa & 0x3ffu) << 13);
  }
  float value;
  std::memcpy(&value, &out, sizeof value);
  return value;
}

uint16_t HalfFromFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t exponent = (bits >> 23) & 0xffu;
  uint32_t mantissa = bits & 0x7fffffu;
  if (exponent == 0xff) {  // infinity, or NaN kept a NaN
    if (mantissa == 0) return static_cast<uint16_t>(sign | 0x7c00u);
    mantissa >>= 13;
    // A NaN whose set bits are all among the 13 dropped would turn into infinity without the last
    // term.
    return static_cast<uint16_t>(sign | 0x7c00u | mantissa | (mantissa == 0));
  }
  const int e = static_cast<int>(exponent) - 127 + 15;
  if (e >= 31) return static_cast<uint16_t>(sign | 0x7c00u);  // beyond the largest half
  if (e <= 0) {                                               // a subnormal half, or zero
    // Below 2^-25, less than half the smallest subnormal, so it rounds to zero; shift therefore
    // stays within 14 to 24.
    if (e < -10) return static_cast<uint16_t>(sign);
    mantissa |= 0x800000u;
    const int shift = 14 - e;
    uint32_t half = mantissa >> shift;
    const uint32_t rest = mantissa & ((1u << shift) - 1);
    const uint32_t halfway = 1u << (shift - 1);
    // Ties go to the even neighbour; a carry to 0x400 is the smallest normal half.
    if (rest > halfway || (rest == halfway && (half & 1))) ++half;
    return static_cast<uint16_t>(sign | half);
  }
  uint32_t half = (static_cast<uint32_t>(e) << 10) | (mantissa >> 13);
  const uint32_t rest = mantissa & 0x1fffu;
  // 65520 lies halfway above 0x7bff (65504), which is odd, so it becomes 0x7c00.
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1))) ++half;  // may carry into infinity
  return static_cast<uint16_t>(sign | half);
}

size_t SampleBytes(SampleKind kind) {
  return kind == SampleKind::kUint8 ? 1 : kind == SampleKind::kFloat ? 4 : 2;
}

void ConvertSamples(SampleKind from, const void* in, SampleKind to, void* out, size_t count) {
  if (from == to) {
    std::memcpy(out, in, count * SampleBytes(to));
    return;
  }
  // With count 10, samples 0 to 7 are grouped and 8 and 9 go alone.
  const size_t grouped = count - count % kGroup;
  for (size_t i = 0; i < count; ++i) {
    if (from == SampleKind::kUint8 && to == SampleKind::kUint16) {
      static_cast<uint16_t*>(out)[i] =
          static_cast<uint16_t>(static_cast<const uint8_t*>(in)[i] * 257);
      continue;
    }
    if (from == SampleKind::kUint16 && to == SampleKind::kUint8) {
      // Rounds to the nearest: 128 gives 0, 129 gives 1, 65535 gives 255.
      static_cast<uint8_t*>(out)[i] =
          static_cast<uint8_t>((static_cast<const uint16_t*>(in)[i] + 128) / 257);
      continue;
    }
    const float value = AsFloat(from, in, i);
    switch (to) {
      case SampleKind::kUint8:
        static_cast<uint8_t*>(out)[i] =
            i < grouped ? InGroup<uint8_t>(value, 255.0f) : Alone<uint8_t>(value, 255.0f);
        break;
      case SampleKind::kUint16:
        static_cast<uint16_t*>(out)[i] =
            i < grouped ? InGroup<uint16_t>(value, 65535.0f) : Alone<uint16_t>(value, 65535.0f);
        break;
      case SampleKind::kHalf:
        static_cast<uint16_t*>(out)[i] = HalfFromFloat(value);
        break;
      case SampleKind::kFloat:
        static_cast<float*>(out)[i] = value;
        break;
    }
  }
}

}  // namespace prismdrifter
