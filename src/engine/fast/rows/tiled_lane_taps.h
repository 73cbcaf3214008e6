// The taps of lanes with a tap outside the readable area, located on whole
// lanes: every lane's floors, tiles, bounds and tap addresses at once, the
// same integers LocateTap gives each column and row, so each sample keeps
// its bits. Written once over the lanes' width; each instruction set's
// folder compiles it into its own vectors. Lane by lane, on eight lanes of
// a Zen 4 EPYC, the locator took 12 to 24 % of the off-centre and Repeat
// renders' time.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/fast/rows/lane_sampler.h"
#include "engine/fast/rows/own_colour_lanes.h"

// One axis of the tiling as the lanes take it, in doubles: whole numbers
// far below 2^53, so every sum and product of them below is exact.
struct LaneTilingAxis {
  A_long mode;        // the Tiling mode, Off where the period is below 1
  double period;      // the layer's size
  double wrap;        // what the remainder is taken by: the period, or twice it for Mirror
  double reciprocal;  // 1 / wrap, rounded: a guess at the quotient, mended after
  // Tiled coordinates in [first, end) lie in the layer and in the source
  // world; index = tiled - origin.
  double first, end, origin;
};

// Both axes, and the source world's pixels the addresses are formed from.
struct LaneTiling {
  LaneTilingAxis column, row;
  int64_t data;  // the source world's first pixel, as an integer
  int64_t rowBytes;
};

// Formed once for many groups: the reciprocals are the only divisions.
__attribute__((always_inline)) inline LaneTilingAxis LaneTilingAxisOf(const TapAxis& axis,
                                                                      A_long tiling,
                                                                      bool hasSource) {
  LaneTilingAxis out{};
  const bool tiled = tiling == kTilingRepeat || tiling == kTilingMirror || tiling == kTilingSlide;
  // TileCoordinate drops every tap outside [0, period) below a period of 1,
  // and inside that range gives every mode's answer: Off's.
  out.mode = axis.period >= 1 && tiled ? tiling : kTilingOff;
  out.period = axis.period;
  out.wrap = out.mode == kTilingMirror ? 2.0 * axis.period : axis.period;
  out.reciprocal = out.mode == kTilingRepeat || out.mode == kTilingMirror ? 1.0 / out.wrap : 0.0;
  out.origin = axis.origin;
  // A tiled coordinate lies in [0, period); its index is in the source
  // world when in [origin, origin + extent). Without a source world (whose
  // extent is then empty) nothing is.
  const double originEnd = static_cast<double>(int64_t{axis.origin} + axis.extent);
  out.first = axis.origin > 0 ? axis.origin : 0.0;
  out.end = originEnd < out.period ? originEnd : out.period;
  if (!hasSource) out.end = out.first;
  return out;
}

// The tiling of a plan's source world on the layer.
__attribute__((always_inline)) inline LaneTiling LaneTilingOf(const SplitInfo& info) {
  LaneTiling out{};
  const bool hasSource = info.source != nullptr;
  out.column = LaneTilingAxisOf(ColumnAxis(info), info.tiling, hasSource);
  out.row = LaneTilingAxisOf(RowAxis(info), info.tiling, hasSource);
  if (hasSource) {
    out.data = reinterpret_cast<int64_t>(info.source->data);
    out.rowBytes = info.source->rowbytes;
  }
  return out;
}

// floor(x) of every lane, as std::floor gives it (the sign of zero too),
// for |x| < 2^51: x rounded to a whole number by adding and taking off
// 1.5 x 2^52 (the sum's last bit is worth 1), one less where it rounded up.
// For a set without a floor instruction of its own.
template <class Doubles>
__attribute__((always_inline)) inline Doubles FloorLanes(const Doubles& x) {
  constexpr double kRounder = 0x1.8p52;
  const Doubles rounded = (x + kRounder) - kRounder;
  const Doubles floored = rounded > x ? rounded - 1.0 : rounded;
  return x == 0.0 ? x : floored;
}

// c mod wrap in [0, wrap) (a floored modulo) of whole c with |c| < 2^31
// and a whole wrap in [1, 2^32). The quotient c x (1 / wrap), rounded, is
// within |c| / wrap x 2^-52 < 2^-21 of c / wrap, so the whole number
// nearest it (by adding and taking off 1.5 x 2^52, as FloorLanes rounds) is
// the floor of c / wrap or one more; the product and the difference are
// exact, and a remainder below zero is one wrap too small.
template <class Doubles>
__attribute__((always_inline)) inline Doubles RemainderLanes(const Doubles& c,
                                                             const LaneTilingAxis& axis) {
  constexpr double kRounder = 0x1.8p52;
  const Doubles quotient = (c * axis.reciprocal + kRounder) - kRounder;
  const Doubles m = c - quotient * axis.wrap;
  return m < 0.0 ? m + axis.wrap : m;
}

// index x rowBytes of every lane, for indices in [0, 2^31) and a 32-bit
// rowBytes: for a set without a 32-bit product widened to 64 of its own.
template <class Words>
__attribute__((always_inline)) inline Words RowOffsetsOfLanes(const Words& index,
                                                              int64_t rowBytes) {
  return index * rowBytes;
}

// The next coordinate's remainder from one in [0, wrap).
template <class Doubles>
__attribute__((always_inline)) inline Doubles NextRemainderLanes(const Doubles& m,
                                                                 const LaneTilingAxis& axis) {
  const Doubles next = m + 1.0;
  return next >= axis.wrap ? next - axis.wrap : next;
}

// Mirror's answer from a remainder by twice the period.
template <class Doubles>
__attribute__((always_inline)) inline Doubles ReflectLanes(const Doubles& m,
                                                           const LaneTilingAxis& axis) {
  return m < axis.period ? m : (axis.wrap - 1.0) - m;
}

// Whether every lane's c lies in [-period, 2 period - last), within a
// period of the layer either side (with c + 1 for last 1), as a render's
// taps beyond the layer mostly do: there one period added or taken off
// tiles it, a shorter chain of operations before the taps can be read
// than the remainder's.
template <class Doubles>
__attribute__((always_inline)) inline bool WithinAPeriodOfTheLayer(const Doubles& c,
                                                                   const LaneTilingAxis& axis,
                                                                   double last) {
  constexpr int kLanes = sizeof(Doubles) / sizeof(double);
  using Words = typename LaneVectors<kLanes>::Words;
  return EveryLaneSet<kLanes>((Words)((c >= -axis.period) & (c < 2.0 * axis.period - last)));
}

// Mirror's answer for c within a period of the layer either side.
template <class Doubles>
__attribute__((always_inline)) inline Doubles ReflectNearLanes(const Doubles& c,
                                                               const LaneTilingAxis& axis) {
  return c < 0.0 ? -1.0 - c : c >= axis.period ? (axis.wrap - 1.0) - c : c;
}

// TileCoordinate of whole coordinates c and c + 1 of every lane, with
// |c| <= 2^30; a coordinate Off drops keeps its value (the bounds drop it).
template <class Doubles>
__attribute__((always_inline)) inline void TileLanes(const Doubles& c, const LaneTilingAxis& axis,
                                                     Doubles (&tiled)[2]) {
  const Doubles next = c + 1.0;
  switch (axis.mode) {
    case kTilingRepeat: {
      if (WithinAPeriodOfTheLayer(c, axis, 0.0)) {
        tiled[0] = c < 0.0 ? c + axis.period : c >= axis.period ? c - axis.period : c;
      } else {
        tiled[0] = RemainderLanes(c, axis);
      }
      tiled[1] = NextRemainderLanes(tiled[0], axis);
      break;
    }
    case kTilingMirror: {
      if (WithinAPeriodOfTheLayer(c, axis, 1.0)) {
        tiled[0] = ReflectNearLanes(c, axis);
        tiled[1] = ReflectNearLanes(next, axis);
      } else {
        const Doubles m = RemainderLanes(c, axis);
        tiled[0] = ReflectLanes(m, axis);
        tiled[1] = ReflectLanes(NextRemainderLanes(m, axis), axis);
      }
      break;
    }
    case kTilingSlide: {
      const Doubles zero = {};
      const Doubles last = zero + (axis.period - 1.0);
      for (int n = 0; n < 2; ++n) {
        const Doubles v = n == 0 ? c : next;
        tiled[n] = v < zero ? zero : v > last ? last : v;
      }
      break;
    }
    default:
      tiled[0] = c;
      tiled[1] = next;
      break;
  }
}

// The source indices of tiled coordinates, as 64-bit words, and the lanes
// whose tap is there (all bits set); an index that is not there is 0. A
// whole number v in [0, 2^51) added to 1.5 x 2^52 is exact, and the sum's
// bits are that constant's plus v.
template <int kLanes>
__attribute__((always_inline)) inline void SourceIndicesOfLanes(
    const typename LaneVectors<kLanes>::Doubles& tiled, const LaneTilingAxis& axis,
    typename LaneVectors<kLanes>::Words& index, typename LaneVectors<kLanes>::Words& present) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Words = typename LaneVectors<kLanes>::Words;
  constexpr double kShifter = 0x1.8p52;
  present = (tiled >= axis.first) & (tiled < axis.end);
  const Doubles shifted = (present ? tiled - axis.origin : Doubles{}) + kShifter;
  index = (Words)shifted - __builtin_bit_cast(int64_t, kShifter);
}

// What a group's tiled taps came to.
enum class TiledGroup {
  // A coordinate not finite or beyond the clamp: such lanes' weights may
  // not be finite, and the per-pixel road takes them, clamping.
  kBeyondClamp,
  // No tap of any lane there (all off the layer under Off, or outside the
  // source world): each would add zero, of a weight zero or more, to sums
  // that start at zero, so every sum is zero.
  kNoTapThere,
  kLocated,
};

// The four taps of every lane, each located as the plain sampler locates
// it (a tap that falls away reads kNoPixel), and the lanes' fractions;
// where the group is not kLocated, nothing is set.
// Steps gives the set's FloorLanes and RowOffsets of its lanes (as above).
template <int kLanes, class Steps, class Pixel>
__attribute__((always_inline)) inline TiledGroup LocateTiledLaneTaps(
    const LaneTiling& tiling, const typename LaneVectors<kLanes>::Doubles& sx,
    const typename LaneVectors<kLanes>::Doubles& sy, LaneTaps<kLanes, Pixel>& taps) {
  using Doubles = typename LaneVectors<kLanes>::Doubles;
  using Words = typename LaneVectors<kLanes>::Words;
  constexpr double limit = static_cast<double>(kTapCoordinateLimit);
  const auto bounded = (sx >= -limit) & (sx < limit) & (sy >= -limit) & (sy < limit);
  if (!EveryLaneSet<kLanes>(bounded)) return TiledGroup::kBeyondClamp;
  // Within the clamp TapCoordinate is the floor itself.
  const Doubles floorX = Steps::FloorLanes(sx);
  const Doubles floorY = Steps::FloorLanes(sy);
  Doubles columns[2], lines[2];
  TileLanes(floorX, tiling.column, columns);
  TileLanes(floorY, tiling.row, lines);
  Words u[2], v[2], presentU[2], presentV[2];
  SourceIndicesOfLanes<kLanes>(columns[0], tiling.column, u[0], presentU[0]);
  SourceIndicesOfLanes<kLanes>(columns[1], tiling.column, u[1], presentU[1]);
  SourceIndicesOfLanes<kLanes>(lines[0], tiling.row, v[0], presentV[0]);
  SourceIndicesOfLanes<kLanes>(lines[1], tiling.row, v[1], presentV[1]);
  if (!AnyLaneSet<kLanes>((presentU[0] | presentU[1]) & (presentV[0] | presentV[1]))) {
    return TiledGroup::kNoTapThere;
  }
  // Addresses as SourcePixel forms them; a tap that is not there reads
  // kNoPixel.
  static_assert(sizeof(taps.tap) == 4 * sizeof(Words));
  const Words none = Words{} + reinterpret_cast<int64_t>(&kNoPixel<Pixel>);
  const Words upper = tiling.data + Steps::RowOffsets(v[0], tiling.rowBytes);
  const Words lower = tiling.data + Steps::RowOffsets(v[1], tiling.rowBytes);
  constexpr int64_t kPixelBytes = sizeof(Pixel);
  const Words tap[4] = {presentV[0] ? (presentU[0] ? upper + u[0] * kPixelBytes : none) : none,
                        presentV[0] ? (presentU[1] ? upper + u[1] * kPixelBytes : none) : none,
                        presentV[1] ? (presentU[0] ? lower + u[0] * kPixelBytes : none) : none,
                        presentV[1] ? (presentU[1] ? lower + u[1] * kPixelBytes : none) : none};
  for (int t = 0; t < 4; ++t) std::memcpy(taps.tap[t], &tap[t], sizeof tap[t]);
  taps.fx = sx - floorX;
  taps.fy = sy - floorY;
  return TiledGroup::kLocated;
}
