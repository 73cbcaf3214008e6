// Tiled taps located in vectors against the lane-by-lane locator: every
// tiling mode, coordinates at each edge of one period and beyond it, source
// worlds that cover part of the layer, and periods that send the lanes back
// to the lane-by-lane road.
#include "engine/fast/kernels/x86_avx2/tiled_taps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/fast/kernels/x86_roads.h"
#include "test_world.h"

#if PRISMDRIFTER_X86_ROADS

namespace {

using Doubles = LaneVectors<4>::Doubles;

// A plan that reads `source` at render position (originX, originY) of a
// layer of layerWidth x layerHeight.
SplitInfo TilingPlan(const PF_LayerDef* source, A_long tiling, A_long layerWidth,
                     A_long layerHeight, A_long originX, A_long originY) {
  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  info.source = source;
  info.sourceOrigin = {originX, originY};
  info.sourceExtent = {source->width, source->height};
  info.layerWidth = layerWidth;
  info.layerHeight = layerHeight;
  info.tiling = tiling;
  return info;
}

struct Located {
  bool found;
  LaneTaps<4, PF_Pixel> taps;
};

__attribute__((target("avx2"))) Located InVectors(const SplitInfo& info, const Doubles& sx,
                                                  const Doubles& sy) {
  Located out{};
  out.found = LocateTiledTapsInVectors<PF_Pixel>(info, sx, sy, out.taps);
  return out;
}

Located LaneByLane(const SplitInfo& info, const Doubles& sx, const Doubles& sy) {
  Located out{};
  out.found = LocateTiledTaps<4>(info, sx, sy, out.taps);
  return out;
}

bool SameBits(const Doubles& a, const Doubles& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSame(const SplitInfo& info, const Doubles& sx, const Doubles& sy) {
  const Located vectors = InVectors(info, sx, sy);
  const Located lanes = LaneByLane(info, sx, sy);
  ASSERT_EQ(vectors.found, lanes.found) << "x " << sx[0] << " y " << sy[0];
  if (!lanes.found) return;
  for (int t = 0; t < 4; ++t) {
    for (int lane = 0; lane < 4; ++lane) {
      EXPECT_EQ(vectors.taps.tap[t][lane], lanes.taps.tap[t][lane])
          << "tap " << t << " lane " << lane << " at (" << sx[lane] << ", " << sy[lane] << ")";
    }
  }
  EXPECT_TRUE(SameBits(vectors.taps.fx, lanes.taps.fx));
  EXPECT_TRUE(SameBits(vectors.taps.fy, lanes.taps.fy));
}

class TiledTapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
  }
};

// Coordinates around both edges of a period of n, of the period beyond
// them, and farther out; each with a fraction and whole.
std::vector<double> EdgeCoordinates(double n) {
  std::vector<double> out;
  for (double edge : {-2 * n, -n, 0.0, n, 2 * n, 3 * n}) {
    for (double step : {-1.5, -1.0, -0.25, 0.0, 0.25, 1.0}) out.push_back(edge + step);
  }
  return out;
}

TEST_F(TiledTapsTest, EveryModeAtThePeriodsEdgesMatchesTheLaneByLaneTaps) {
  // The source world covers the layer, or is a part of it placed off the
  // origin (so that tiled taps can fall outside it), or reaches beyond the
  // layer (so that a tap that falls away would find a pixel), or runs
  // bottom up.
  struct Layout {
    A_long layerWidth, layerHeight, worldWidth, worldHeight, originX, originY;
    bool bottomUp;
  };
  const Layout layouts[] = {{7, 5, 7, 5, 0, 0, false},
                            {9, 6, 4, 3, 2, 1, false},
                            {5, 4, 8, 6, -1, -1, false},
                            {7, 5, 7, 5, 0, 0, true},
                            {1, 1, 1, 1, 0, 0, false}};
  for (const Layout& layout : layouts) {
    TestWorld<PF_Pixel> world(layout.worldWidth, layout.worldHeight, 4, layout.bottomUp);
    for (A_long tiling : {0, 1, 2, 3, 4, 5}) {
      const SplitInfo info = TilingPlan(world.def(), tiling, layout.layerWidth, layout.layerHeight,
                                        layout.originX, layout.originY);
      const std::vector<double> xs = EdgeCoordinates(layout.layerWidth);
      const std::vector<double> ys = EdgeCoordinates(layout.layerHeight);
      // Lanes of one group at different places: each coordinate in lane 0,
      // the others near it and at the layer's other edges.
      for (double x : xs) {
        for (double y : ys) {
          SCOPED_TRACE(testing::Message() << "tiling " << tiling << " layer " << layout.layerWidth
                                          << "x" << layout.layerHeight);
          ExpectSame(info, Doubles{x, x + 0.5, -x, x + layout.layerWidth},
                     Doubles{y, y - 0.75, y + 1.0, -y});
        }
      }
    }
  }
}

TEST_F(TiledTapsTest, PeriodsAndCoordinatesBeyondTheVectorsGoLaneByLane) {
  TestWorld<PF_Pixel> world(6, 4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double limit = static_cast<double>(kTapCoordinateLimit);
  // Periods of zero, negative, and past the vectors' limit; coordinates far
  // beyond one period, at the clamp and past it, and not finite.
  const A_long periods[] = {0, -3, kVectorTilingPeriodLimit, kVectorTilingPeriodLimit + 1,
                            std::numeric_limits<A_long>::max()};
  for (A_long tiling : {1, 2, 3, 4}) {
    for (A_long period : periods) {
      const SplitInfo info = TilingPlan(world.def(), tiling, period, 4, 0, 0);
      ExpectSame(info, Doubles{-1.5, 0.5, 5.5, 6.25}, Doubles{0.5, 1.5, -0.5, 3.5});
    }
    const SplitInfo info = TilingPlan(world.def(), tiling, 6, 4, 0, 0);
    ExpectSame(info, Doubles{-100.5, 0.5, 1e6, -limit}, Doubles{0.5, 37.25, -9.0, 3.5});
    ExpectSame(info, Doubles{0.5, limit - 0.5, 1.0, 2.0}, Doubles{0.5, 0.5, 0.5, 0.5});
    ExpectSame(info, Doubles{0.5, limit, 1.0, 2.0}, Doubles{0.5, 0.5, 0.5, 0.5});
    ExpectSame(info, Doubles{0.5, 1.0, nan, 2.0}, Doubles{0.5, 0.5, 0.5, 0.5});
    ExpectSame(info, Doubles{-0.0, 1.0, 3.0, 2.0}, Doubles{-0.0, -0.0, 0.5, 0.5});
    // No source world: nothing to read, every tap falls away.
    SplitInfo empty = info;
    empty.source = nullptr;
    empty.sourceExtent = {0, 0};
    ExpectSame(empty, Doubles{-1.5, 0.5, 5.5, 6.25}, Doubles{0.5, 1.5, -0.5, 3.5});
  }
}

}  // namespace

#endif  // PRISMDRIFTER_X86_ROADS
