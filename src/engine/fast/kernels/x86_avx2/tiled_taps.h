// The taps of four lanes with a tap outside the readable area, located in
// AVX2 vectors: LocateTiledTaps<4> does the same lane by lane, each column
// and row through TileCoordinate's branches. Within one period of the layer
// tiling needs no remainder, so each mode is a pair of selects; farther out
// (or with a period too large for 32-bit sums) the lanes go back to
// LocateTiledTaps. The same floors, tiles, bounds and byte offsets reach
// the same taps, so each sample keeps its bits.
#pragma once

#if !defined(__AVX2__) || !defined(__FMA__)
#error "compiled only with its folder's flags (-mavx2 -mfma)"
#endif

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "engine/fast/rows/lane_sampler.h"

// One axis of four lanes' taps, tiled: the tiled coordinates and the lanes
// whose tap falls away (all bits set). False, having set nothing, when a
// coordinate lies beyond one period of the layer where that needs a
// remainder, or the period is outside [1, kVectorTilingPeriodLimit].
inline bool TileInVectors(const __m128i& c, A_long period, A_long mode, __m128i& tiled,
                          __m128i& dropped) {
  if (period < 1 || period > kVectorTilingPeriodLimit) return false;
  const __m128i zero = _mm_setzero_si128();
  const __m128i below = _mm_cmpgt_epi32(zero, c);                        // c < 0
  const __m128i above = _mm_cmpgt_epi32(c, _mm_set1_epi32(period - 1));  // c >= period
  if (mode == kTilingMirror || mode == kTilingRepeat) {
    const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(-period), c),
                                        _mm_cmpgt_epi32(c, _mm_set1_epi32(2 * period - 1)));
    if (_mm_movemask_epi8(beyond) != 0) return false;
    __m128i low, high;
    if (mode == kTilingMirror) {
      low = _mm_sub_epi32(_mm_set1_epi32(-1), c);               // -1 - c
      high = _mm_sub_epi32(_mm_set1_epi32(2 * period - 1), c);  // 2 period - 1 - c
    } else {
      low = _mm_add_epi32(c, _mm_set1_epi32(period));
      high = _mm_sub_epi32(c, _mm_set1_epi32(period));
    }
    tiled = _mm_blendv_epi8(_mm_blendv_epi8(c, low, below), high, above);
    dropped = zero;
  } else if (mode == kTilingSlide) {
    tiled = _mm_blendv_epi8(_mm_blendv_epi8(c, zero, below), _mm_set1_epi32(period - 1), above);
    dropped = zero;
  } else {
    // Off, and any other value: a tap outside the layer falls away.
    tiled = c;
    dropped = _mm_or_si128(below, above);
  }
  return true;
}

// The source indices of tiled coordinates (tiled less the source world's
// origin, in 64 bits as LocateTap takes it) and the lanes whose tap is
// there (all bits set): not fallen away, and within the readable extent.
inline void SourceIndicesOf(const __m128i& tiled, const __m128i& dropped, const TapAxis& axis,
                            __m256i& index, __m256i& present) {
  index = _mm256_sub_epi64(_mm256_cvtepi32_epi64(tiled), _mm256_set1_epi64x(axis.origin));
  const __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), index);
  const __m256i withinExtent = _mm256_cmpgt_epi64(_mm256_set1_epi64x(axis.extent), index);
  present =
      _mm256_andnot_si256(_mm256_or_si256(negative, _mm256_cvtepi32_epi64(dropped)), withinExtent);
}

// LocateTiledTaps<4, Pixel> with the lanes' floors, tiles and tap addresses
// formed in vectors where tiling needs no remainder, lane by lane
// otherwise. False, having set nothing, when LocateTiledTaps is false.
template <class Pixel>
inline bool LocateTiledTapsInVectors(const SplitInfo& info, const LaneVectors<4>::Doubles& sx,
                                     const LaneVectors<4>::Doubles& sy, LaneTaps<4, Pixel>& taps) {
  using Doubles = LaneVectors<4>::Doubles;
  constexpr double limit = static_cast<double>(kTapCoordinateLimit);
  const auto bounded = (sx >= -limit) & (sx < limit) & (sy >= -limit) & (sy < limit);
  if (_mm256_movemask_pd((__m256d)bounded) != 0xF) return false;
  // Without a source world every tap reads kNoPixel; that is the lane-by-lane road's.
  if (!info.source) return LocateTiledTaps<4>(info, sx, sy, taps);
  const __m256d floorX = _mm256_floor_pd((__m256d)sx);
  const __m256d floorY = _mm256_floor_pd((__m256d)sy);
  // Within the clamp a floor is a whole number in [-2^30, 2^30): exact in 32 bits.
  const __m128i columns = _mm256_cvttpd_epi32(floorX);
  const __m128i lines = _mm256_cvttpd_epi32(floorY);
  const __m128i one = _mm_set1_epi32(1);
  const __m128i coordinates[2][2] = {{columns, _mm_add_epi32(columns, one)},
                                     {lines, _mm_add_epi32(lines, one)}};
  const TapAxis axes[2] = {ColumnAxis(info), RowAxis(info)};
  __m256i index[2][2], present[2][2];
  for (int axis = 0; axis < 2; ++axis) {
    for (int n = 0; n < 2; ++n) {
      __m128i tiled, dropped;
      if (!TileInVectors(coordinates[axis][n], axes[axis].period, info.tiling, tiled, dropped)) {
        return LocateTiledTaps<4>(info, sx, sy, taps);
      }
      SourceIndicesOf(tiled, dropped, axes[axis], index[axis][n], present[axis][n]);
    }
  }
  // Addresses as SourcePixel forms them; a tap that is not there reads
  // kNoPixel. Present indices fit 32 bits, as the product's factors must.
  const __m256i data = _mm256_set1_epi64x(reinterpret_cast<int64_t>(info.source->data));
  const __m256i stride = _mm256_set1_epi64x(info.source->rowbytes);
  const __m256i none = _mm256_set1_epi64x(reinterpret_cast<int64_t>(&kNoPixel<Pixel>));
  constexpr int kPixelShift = sizeof(Pixel) == 4 ? 2 : sizeof(Pixel) == 8 ? 3 : 4;
  static_assert(sizeof(Pixel) == size_t{1} << kPixelShift);
  for (int t = 0; t < 4; ++t) {
    const int u = t & 1;
    const int v = t >> 1;
    const __m256i address =
        _mm256_add_epi64(_mm256_add_epi64(data, _mm256_mul_epi32(index[1][v], stride)),
                         _mm256_slli_epi64(index[0][u], kPixelShift));
    const __m256i tap =
        _mm256_blendv_epi8(none, address, _mm256_and_si256(present[0][u], present[1][v]));
    std::memcpy(taps.tap[t], &tap, sizeof tap);
  }
  taps.fx = sx - (Doubles)floorX;
  taps.fy = sy - (Doubles)floorY;
  return true;
}
