// The 8-bit quotients the word-tap lanes work out with fused multiply-adds
// against the division itself, for every byte in every lane, on every road
// the processor has that works them out.
#include <gtest/gtest.h>

#include "engine/fast/kernels/lane_backend.h"
#include "engine/fast/lane_roads.h"
#include "same_bits.h"

namespace {

// Every byte value through every lane: lane l of round r holds (r + 37 l) mod 256.
void ExpectEveryByteDivided(const LaneBackend& road) {
  for (int round = 0; round < 256; ++round) {
    double bytes[8], quotients[8];
    for (int lane = 0; lane < road.lanes; ++lane) bytes[lane] = (round + 37 * lane) % 256;
    road.quotientsBy255(bytes, quotients);
    for (int lane = 0; lane < road.lanes; ++lane) {
      const double expected = bytes[lane] / 255.0;
      ASSERT_TRUE(SameDouble(quotients[lane], expected))
          << quotients[lane] << " for byte " << bytes[lane] << " in lane " << lane << " of "
          << road.name;
    }
  }
}

TEST(ByteQuotientTest, EveryByteIsTheDivisionsQuotientOnEachWidth) {
  int roads = 0;
  for (const LaneBackend* road : LaneRoadsOfThisProcessor()) {
    if (!road->quotientsBy255) continue;
    ExpectEveryByteDivided(*road);
    ++roads;
  }
  if (roads == 0) GTEST_SKIP() << "no road of this processor works the quotients out";
}

}  // namespace
