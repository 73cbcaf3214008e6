// Tiling of one tap coordinate into the layer; tap_location.h takes a tap
// the rest of the way into the source world.
#pragma once

#include <cstdint>

#include "engine/modes.h"
#include "host/effect_api.h"

// TileCoordinate's answer for a tap that falls away; never a valid coordinate.
constexpr A_long kTapDropped = -1;

// Brings c into [0, period), or drops the tap (kTapDropped). `mode` is the
// Tiling popup value; anything but Repeat, Mirror or Slide acts as Off.
inline A_long TileCoordinate(A_long c, A_long period, A_long mode) {
  if (c >= 0 && c < period) return c;
  if (period < 1) return kTapDropped;
  // 64-bit: twice a 32-bit period, and remainders of negative coordinates,
  // must not overflow.
  const int64_t n = period;
  switch (mode) {
    case kTilingSlide:
      return c < 0 ? 0 : period - 1;
    case kTilingMirror: {
      // Within one period of the layer, no remainder is needed.
      if (c < 0 && c >= -n) return static_cast<A_long>(-1 - int64_t{c});
      if (c >= n && c < 2 * n) return static_cast<A_long>(2 * n - 1 - c);
      const int64_t twice = 2 * n;
      int64_t m = int64_t{c} % twice;
      if (m < 0) m += twice;
      return static_cast<A_long>(m < n ? m : twice - 1 - m);
    }
    case kTilingRepeat: {
      if (c < 0 && c >= -n) return static_cast<A_long>(c + n);
      if (c >= n && c < 2 * n) return static_cast<A_long>(c - n);
      int64_t m = int64_t{c} % n;
      if (m < 0) m += n;
      return static_cast<A_long>(m);
    }
    default:
      return kTapDropped;
  }
}
