// TileCoordinate for each mode, the guard on floored coordinates, and the
// tap's way into the source world.
#include "engine/tile_coordinate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/tap_location.h"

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
      for (A_long c : {-1, 0, 1}) EXPECT_EQ(TileCoordinate(c, period, mode), kTapDropped);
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

// A whole shift's tap takes the same clamp as a floored double.
TEST(TapCoordinate, WholeCoordinatesClampAsDoublesDo) {
  for (int64_t whole :
       {int64_t{0}, int64_t{-1}, int64_t{1} << 30, (int64_t{1} << 30) + 1, -(int64_t{1} << 30) - 1,
        int64_t{INT32_MIN} - 5, int64_t{1} << 40, -(int64_t{1} << 40)}) {
    EXPECT_EQ(WholeTapCoordinate(whole), TapCoordinate(static_cast<double>(whole))) << whole;
  }
}

// Layer columns 0..9; the source world holds layer columns 3..6.
TEST(LocateTap, TilesThenMovesIntoTheSourceThenTestsTheBounds) {
  const TapAxis axis{10, 3, 4};
  struct Case {
    A_long c;
    A_long tiling;
    int64_t expected;
  } cases[] = {
      {3, kTilingOff, 0},
      {6, kTilingOff, 3},
      {7, kTilingOff, kNoTap},  // in the layer, past the source
      {2, kTilingOff, kNoTap},  // in the layer, before the source
      {-1, kTilingOff, kNoTap},
      {-5, kTilingRepeat, 2},
      {13, kTilingRepeat, 0},
      {-4, kTilingMirror, 0},
      {16, kTilingMirror, 0},
      {12, kTilingSlide, kNoTap},  // the last column, outside the source
      {-12, kTilingSlide, kNoTap},
      // A neighbour of a clamped tap is not clamped again: 2^30 + 1 repeats
      // to column 5, where 2^30 would give 4.
      {kTapCoordinateLimit + 1, kTilingRepeat, 2},
      {kTapCoordinateLimit, kTilingRepeat, 1},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(LocateTap(t.c, axis, t.tiling), t.expected) << t.c << " tiling " << t.tiling;
  }
  // A source origin far below the layer: the move is done in 64 bits.
  EXPECT_EQ(LocateTap(5, TapAxis{10, INT32_MIN, INT32_MAX}, kTilingOff), kNoTap);
  EXPECT_EQ(LocateTap(5, TapAxis{10, -2147483000, INT32_MAX}, kTilingOff), 2147483005);
}

}  // namespace
