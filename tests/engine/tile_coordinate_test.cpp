// TileCoordinate for each mode, and the guard on floored coordinates.
#include "engine/tile_coordinate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct TilingTable {
  const char* name;
  A_long mode;
  std::vector<A_long> expected;  // columns -8 .. 11 with period 4
};

void PrintTo(const TilingTable& t, std::ostream* os) { *os << t.name; }

class TilingModes : public testing::TestWithParam<TilingTable> {};

TEST_P(TilingModes, PeriodFourMapping) {
  const TilingTable& t = GetParam();
  for (A_long c = -8; c <= 11; ++c) {
    EXPECT_EQ(TileCoordinate(c, 4, t.mode), t.expected[c + 8]) << "column " << c;
  }
}

constexpr A_long D = kTapDropped;

INSTANTIATE_TEST_SUITE_P(
    Modes, TilingModes,
    testing::Values(
        TilingTable{"Off", 1, {D, D, D, D, D, D, D, D, 0, 1, 2, 3, D, D, D, D, D, D, D, D}},
        TilingTable{"Repeat", 2, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
        TilingTable{"Mirror", 3, {0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3}},
        TilingTable{"Slide", 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        TilingTable{"Zero", 0, {D, D, D, D, D, D, D, D, 0, 1, 2, 3, D, D, D, D, D, D, D, D}},
        TilingTable{"Five", 5, {D, D, D, D, D, D, D, D, 0, 1, 2, 3, D, D, D, D, D, D, D, D}}),
    [](const testing::TestParamInfo<TilingTable>& info) { return info.param.name; });

TEST(TileCoordinate, ExtremeCoordinatesAndPeriods) {
  constexpr A_long kMin = std::numeric_limits<A_long>::min();
  constexpr A_long kMax = std::numeric_limits<A_long>::max();
  // Floored moduli of the 32-bit extremes.
  EXPECT_EQ(TileCoordinate(kMin, 3, 2), 1);  // -2^31 = -715827883 * 3 + 1
  EXPECT_EQ(TileCoordinate(kMax, 3, 2), 1);
  EXPECT_EQ(TileCoordinate(kMin, 4, 3), 0);
  EXPECT_EQ(TileCoordinate(kMax, 4, 3), 0);
  EXPECT_EQ(TileCoordinate(1 << 30, 1000, 3), 175);  // 2^30 mod 2000 = 1824, reflected
  // Twice the largest period leaves the 32-bit range.
  EXPECT_EQ(TileCoordinate(-1, kMax, 3), 0);
  EXPECT_EQ(TileCoordinate(kMin, kMax, 3), kMax - 1);
  EXPECT_EQ(TileCoordinate(kMin, kMax, 2), kMax - 1);
  EXPECT_EQ(TileCoordinate(kMax, kMax, 4), kMax - 1);
  EXPECT_EQ(TileCoordinate(-1, 1, 3), 0);
}

TEST(TileCoordinate, PeriodBelowOneDropsEveryTap) {
  for (A_long mode = 0; mode <= 5; ++mode)
    for (A_long period : {0, -1, std::numeric_limits<A_long>::min()})
      for (A_long c : {-1, 0, 1})
        EXPECT_EQ(TileCoordinate(c, period, mode), kTapDropped);
}

TEST(TapCoordinate, ClampsEveryDouble) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double floored;
    A_long expected;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {-1.0, -1},
      {1073741824.0, 1 << 30},
      {-1073741824.0, -(1 << 30)},
      {1e10, 1 << 30},
      {-1e10, -(1 << 30)},
      {1e300, 1 << 30},
      {inf, 1 << 30},
      {-inf, -(1 << 30)},
      {nan, -(1 << 30)},
  };
  for (const Case& t : cases) EXPECT_EQ(TapCoordinate(t.floored), t.expected) << t.floored;
}

}  // namespace
