// The lanes' location of taps outside the readable area, on every road of
// the processor, against the plain sampler's own steps (TapCoordinate of
// the floor, LocateTap of it and of its neighbour) lane by lane: every
// tiling mode and values outside them, coordinates at each edge of a
// period, many periods away and at the clamp, periods of one pixel, of
// zero and below, and as large as 32 bits allow, source worlds that cover
// part of the layer, lie beyond it or run bottom up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/channel_sampler.h"
#include "engine/fast/kernels/lane_backend.h"
#include "engine/fast/lane_roads.h"
#include "engine/fast/rows/lane_sampler.h"
#include "engine/tap_location.h"
#include "test_world.h"

namespace {

constexpr A_long kMaxLong = std::numeric_limits<A_long>::max();
constexpr A_long kMinLong = std::numeric_limits<A_long>::min();
constexpr double kLimit = static_cast<double>(kTapCoordinateLimit);

struct Located {
  bool found;
  LocatedLaneTaps taps;
};

// Where the plain sampler reads each lane's four taps, and the fractions
// it weighs them by; found when every lane lies within the clamp, where the
// lanes may take a group (beyond it they leave the group to the per-pixel
// road, which clamps).
Located PlainLocation(const SplitInfo& info, const double* sx, const double* sy, int lanes) {
  Located out{};
  out.found = true;
  const TapAxis columns = ColumnAxis(info), rows = RowAxis(info);
  for (int lane = 0; lane < lanes; ++lane) {
    if (!(sx[lane] >= -kLimit && sx[lane] < kLimit && sy[lane] >= -kLimit && sy[lane] < kLimit)) {
      out.found = false;
    }
    if (!out.found) continue;
    const double floorX = std::floor(sx[lane]), floorY = std::floor(sy[lane]);
    const A_long column = TapCoordinate(floorX), line = TapCoordinate(floorY);
    const int64_t u[2] = {LocateTap(column, columns, info.tiling),
                          LocateTap(column + 1, columns, info.tiling)};
    const int64_t v[2] = {LocateTap(line, rows, info.tiling),
                          LocateTap(line + 1, rows, info.tiling)};
    for (int t = 0; t < 4; ++t) {
      const int64_t tu = u[t & 1], tv = v[t >> 1];
      out.taps.tap[t][lane] = tu == kNoTap || tv == kNoTap
                                  ? &kNoPixel<PF_Pixel>
                                  : &SourcePixel<PF_Pixel>(*info.source, tu, tv);
    }
    out.taps.fx[lane] = sx[lane] - floorX;
    out.taps.fy[lane] = sy[lane] - floorY;
    for (int t = 0; t < 4; ++t) out.taps.tapThere |= out.taps.tap[t][lane] != &kNoPixel<PF_Pixel>;
  }
  return out;
}

// Every lane's taps and the bits of its fractions, as the plain sampler's,
// or, where the lanes find no tap there, none there for the plain sampler
// either; false at the first difference, which it reports.
bool SameAsPlain(const LaneBackend& road, const SplitInfo& info, const double* sx,
                 const double* sy) {
  const int lanes = road.lanes;
  Located got{};
  got.found = road.locateTiledTaps(info, sx, sy, got.taps);
  const Located expected = PlainLocation(info, sx, sy, lanes);
  if (got.found != expected.found) {
    ADD_FAILURE() << road.name << ": found " << got.found << ", lanes from (" << sx[0] << ", "
                  << sy[0] << ")";
    return false;
  }
  if (!expected.found) return true;
  if (got.taps.tapThere != expected.taps.tapThere) {
    ADD_FAILURE() << road.name << ": a tap there " << got.taps.tapThere << ", lanes from (" << sx[0]
                  << ", " << sy[0] << ")";
    return false;
  }
  if (!expected.taps.tapThere) return true;
  for (int lane = 0; lane < lanes; ++lane) {
    for (int t = 0; t < 4; ++t) {
      if (got.taps.tap[t][lane] != expected.taps.tap[t][lane]) {
        ADD_FAILURE() << road.name << ": tap " << t << " of lane " << lane << " at (" << sx[lane]
                      << ", " << sy[lane] << ")";
        return false;
      }
    }
    if (std::memcmp(&got.taps.fx[lane], &expected.taps.fx[lane], sizeof(double)) != 0 ||
        std::memcmp(&got.taps.fy[lane], &expected.taps.fy[lane], sizeof(double)) != 0) {
      ADD_FAILURE() << road.name << ": fractions of lane " << lane << " at (" << sx[lane] << ", "
                    << sy[lane] << ")";
      return false;
    }
  }
  return true;
}

// A plan that reads `source` placed at (originX, originY) of a layer of
// layerWidth x layerHeight.
SplitInfo TilingPlan(const PF_LayerDef* source, A_long tiling, A_long layerWidth,
                     A_long layerHeight, A_long originX, A_long originY) {
  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  info.source = source;
  info.sourceOrigin = {originX, originY};
  if (source) info.sourceExtent = {source->width, source->height};
  info.layerWidth = layerWidth;
  info.layerHeight = layerHeight;
  info.tiling = tiling;
  return info;
}

// Coordinates along an axis of period n within the clamp: around both
// edges of the layer and of the periods beside it, whole and with
// fractions, tiny ones either side of zero, many periods away, and at the
// clamp's ends.
std::vector<double> HostileCoordinates(double n) {
  std::vector<double> out;
  for (double periods :
       {-1000.0, -7.0, -3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0, 7.0, 1e4 + 1, -1e5 - 1}) {
    for (double step : {-1.5, -1.0, -0.25, 0.0, 0.5, 1.0, 0.9999999999999999}) {
      const double c = periods * n + step;
      if (c >= -kLimit && c < kLimit) out.push_back(c);
    }
  }
  for (double c : {-0.0, -1e-300, -5e-324, 5e-324, 0.5 - 0x1p-54, -12345678.75, 98765432.125,
                   -kLimit, -kLimit + 0.5, kLimit - 1.0, std::nextafter(kLimit, 0.0)}) {
    out.push_back(c);
  }
  return out;
}

// Each road's groups of lanes drawn from every pair of the coordinates,
// a lane's pair moved on from its neighbour's so that every value meets
// every lane.
void ExpectEveryPairAsPlain(const SplitInfo& info, const std::vector<double>& xs,
                            const std::vector<double>& ys) {
  const size_t pairs = xs.size() * ys.size();
  for (const LaneBackend* road : LaneRoadsOfThisProcessor()) {
    ASSERT_NE(road->locateTiledTaps, nullptr) << road->name;
    for (size_t first = 0; first < pairs; first += static_cast<size_t>(road->lanes)) {
      double sx[8], sy[8];
      for (int lane = 0; lane < road->lanes; ++lane) {
        const size_t pair = (first + static_cast<size_t>(lane) * 37) % pairs;
        sx[lane] = xs[pair % xs.size()];
        sy[lane] = ys[pair / xs.size()];
      }
      if (!SameAsPlain(*road, info, sx, sy)) return;
    }
  }
}

// Layers, and source worlds on them: covering the layer; a part of it off
// the origin; reaching beyond it; bottom up with padded rows; one pixel;
// periods whose rounded reciprocal times a multiple of them falls short of
// the whole quotient (49, and 75 below zero); placed far off; periods past 2^29, 2^30 and to the
// largest; periods of zero and below on one axis.
struct Layout {
  A_long layerWidth, layerHeight, worldWidth, worldHeight, originX, originY;
  bool bottomUp;
};
const Layout kLayouts[] = {
    {7, 5, 7, 5, 0, 0, false},
    {9, 6, 4, 3, 2, 1, false},
    {5, 4, 8, 6, -1, -1, false},
    {7, 5, 7, 5, 0, 0, true},
    {1, 1, 1, 1, 0, 0, false},
    {1, 1, 3, 3, -1, -1, true},
    {1, 6, 1, 6, 0, 0, false},
    {49, 75, 49, 75, 0, 0, false},
    {6, 4, 6, 4, kMaxLong - 2, kMinLong, false},
    {(A_long{1} << 29) + 3, 5, 6, 5, (A_long{1} << 29) - 2, 0, false},
    {A_long{1} << 30, (A_long{1} << 30) + 1, 6, 4, -2, (A_long{1} << 30) - 1, false},
    {kMaxLong, kMaxLong - 1, 6, 4, kMaxLong - 4, 0, true},
    {0, 5, 4, 5, 0, 0, false},
    {6, -3, 6, 4, 0, 0, false},
    {kMinLong, 4, 6, 4, 0, 0, false},
};

class TiledTapsTest : public ::testing::TestWithParam<A_long> {};

TEST_P(TiledTapsTest, LanesLocateEveryTapAsThePlainSampler) {
  const A_long tiling = GetParam();
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(testing::Message() << "tiling " << tiling << ", layer " << layout.layerWidth
                                    << " x " << layout.layerHeight << ", world at "
                                    << layout.originX << ", " << layout.originY);
    TestWorld<PF_Pixel> world(layout.worldWidth, layout.worldHeight, layout.bottomUp ? 4 : 0,
                              layout.bottomUp);
    const SplitInfo info = TilingPlan(world.def(), tiling, layout.layerWidth, layout.layerHeight,
                                      layout.originX, layout.originY);
    ExpectEveryPairAsPlain(info, HostileCoordinates(layout.layerWidth),
                           HostileCoordinates(layout.layerHeight));
    // No source world: its extent is empty and every tap falls away.
    const SplitInfo empty = TilingPlan(nullptr, tiling, layout.layerWidth, layout.layerHeight,
                                       layout.originX, layout.originY);
    ExpectEveryPairAsPlain(empty, HostileCoordinates(layout.layerWidth), {-1.5, 0.25, 3.0});
  }
}

// A lane beyond the clamp or not finite, in any place of a group among
// lanes within it: the group is not located, and goes to the per-pixel
// road, which clamps.
TEST_P(TiledTapsTest, ALaneBeyondTheClampLeavesTheGroupUnlocated) {
  const A_long tiling = GetParam();
  TestWorld<PF_Pixel> world(6, 4);
  const SplitInfo info = TilingPlan(world.def(), tiling, 6, 4, 0, 0);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const LaneBackend* road : LaneRoadsOfThisProcessor()) {
    for (double hostile : {kLimit, std::nextafter(-kLimit, -inf), 1e300, -1e300, inf, -inf, nan}) {
      for (int place = 0; place < road->lanes; ++place) {
        for (bool alongRows : {false, true}) {
          double sx[8], sy[8];
          for (int lane = 0; lane < road->lanes; ++lane) {
            sx[lane] = -7.5 + 3.25 * lane;
            sy[lane] = 5.5 - 2.0 * lane;
          }
          (alongRows ? sy : sx)[place] = hostile;
          if (!SameAsPlain(*road, info, sx, sy)) return;
        }
      }
    }
  }
}

// Off, Repeat, Mirror, Slide, and values outside the popup's, which act as
// Off.
INSTANTIATE_TEST_SUITE_P(EveryMode, TiledTapsTest,
                         ::testing::Values(kMinLong, -1, 0, kTilingOff, kTilingRepeat,
                                           kTilingMirror, kTilingSlide, 5, 99));

}  // namespace
