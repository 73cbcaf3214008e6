// Tiled taps located in vectors against the lane-by-lane locator, on every
// road of the processor that locates them so: every tiling mode,
// coordinates at each edge of one period and beyond it, source worlds that
// cover part of the layer, and periods that send the lanes back to the
// lane-by-lane road.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/fast/kernels/lane_backend.h"
#include "engine/fast/lane_roads.h"
#include "test_world.h"

namespace {

// One coordinate of four lanes; a road of other width takes them over and
// over.
using Lanes = std::array<double, 4>;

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
  LocatedLaneTaps taps;
};

// The lane-by-lane locator, two lanes at a time: found when every pair is.
Located LaneByLane(const SplitInfo& info, const double* sx, const double* sy, int lanes) {
  Located out{};
  out.found = true;
  for (int pair = 0; pair < lanes; pair += 2) {
    LaneVectors<2>::Doubles x = {sx[pair], sx[pair + 1]}, y = {sy[pair], sy[pair + 1]};
    LaneTaps<2, PF_Pixel> taps;
    if (!LocateTiledTaps<2>(info, x, y, taps)) {
      out.found = false;
      continue;
    }
    for (int lane = 0; lane < 2; ++lane) {
      for (int t = 0; t < 4; ++t) out.taps.tap[t][pair + lane] = taps.tap[t][lane];
      out.taps.fx[pair + lane] = taps.fx[lane];
      out.taps.fy[pair + lane] = taps.fy[lane];
    }
  }
  return out;
}

bool SameDoubles(const double* a, const double* b, int lanes) {
  return std::memcmp(a, b, sizeof(double) * lanes) == 0;
}

// The roads of this processor that locate tiled taps in vectors.
std::vector<const LaneBackend*> VectorLocators() {
  std::vector<const LaneBackend*> roads;
  for (const LaneBackend* road : LaneRoadsOfThisProcessor()) {
    if (road->locateTiledTaps) roads.push_back(road);
  }
  return roads;
}

void ExpectSame(const SplitInfo& info, const Lanes& x, const Lanes& y) {
  for (const LaneBackend* road : VectorLocators()) {
    const int lanes = road->lanes;
    double sx[8], sy[8];
    for (int lane = 0; lane < lanes; ++lane) {
      sx[lane] = x[lane % 4];
      sy[lane] = y[lane % 4];
    }
    Located vectors{};
    vectors.found = road->locateTiledTaps(info, sx, sy, vectors.taps);
    const Located lanesOne = LaneByLane(info, sx, sy, lanes);
    ASSERT_EQ(vectors.found, lanesOne.found) << road->name << ": x " << sx[0] << " y " << sy[0];
    if (!lanesOne.found) continue;
    for (int t = 0; t < 4; ++t) {
      for (int lane = 0; lane < lanes; ++lane) {
        EXPECT_EQ(vectors.taps.tap[t][lane], lanesOne.taps.tap[t][lane])
            << road->name << ": tap " << t << " lane " << lane << " at (" << sx[lane] << ", "
            << sy[lane] << ")";
      }
    }
    EXPECT_TRUE(SameDoubles(vectors.taps.fx, lanesOne.taps.fx, lanes)) << road->name;
    EXPECT_TRUE(SameDoubles(vectors.taps.fy, lanesOne.taps.fy, lanes)) << road->name;
  }
}

class TiledTapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (VectorLocators().empty()) GTEST_SKIP() << "no road here locates tiled taps in vectors";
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
          ExpectSame(info, Lanes{x, x + 0.5, -x, x + layout.layerWidth},
                     Lanes{y, y - 0.75, y + 1.0, -y});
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
      ExpectSame(info, Lanes{-1.5, 0.5, 5.5, 6.25}, Lanes{0.5, 1.5, -0.5, 3.5});
    }
    const SplitInfo info = TilingPlan(world.def(), tiling, 6, 4, 0, 0);
    ExpectSame(info, Lanes{-100.5, 0.5, 1e6, -limit}, Lanes{0.5, 37.25, -9.0, 3.5});
    ExpectSame(info, Lanes{0.5, limit - 0.5, 1.0, 2.0}, Lanes{0.5, 0.5, 0.5, 0.5});
    ExpectSame(info, Lanes{0.5, limit, 1.0, 2.0}, Lanes{0.5, 0.5, 0.5, 0.5});
    ExpectSame(info, Lanes{0.5, 1.0, nan, 2.0}, Lanes{0.5, 0.5, 0.5, 0.5});
    ExpectSame(info, Lanes{-0.0, 1.0, 3.0, 2.0}, Lanes{-0.0, -0.0, 0.5, 0.5});
    // No source world: nothing to read, every tap falls away.
    SplitInfo empty = info;
    empty.source = nullptr;
    empty.sourceExtent = {0, 0};
    ExpectSame(empty, Lanes{-1.5, 0.5, 5.5, 6.25}, Lanes{0.5, 1.5, -0.5, 3.5});
  }
}

}  // namespace
