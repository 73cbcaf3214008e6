// The 8-bit quotients the word-tap lanes work out with fused multiply-adds
// against the division itself, for every byte in every lane.
#include <gtest/gtest.h>

#include "engine/fast/kernels/x86_roads.h"
#include "engine/fast/lane_roads.h"
#include "engine/fast/rows/word_taps.h"
#include "same_bits.h"

#if PRISMDRIFTER_X86_ROADS

namespace {

template <int kLanes>
using Doubles = typename LaneVectors<kLanes>::Doubles;

__attribute__((target("avx2,fma"))) void QuotientsOfFour(const Doubles<4>& bytes,
                                                         Doubles<4>& quotients) {
  QuotientsBy255(bytes, quotients);
}

__attribute__((target("avx512f"))) void QuotientsOfEight(const Doubles<8>& bytes,
                                                         Doubles<8>& quotients) {
  QuotientsBy255(bytes, quotients);
}

// Every byte value through every lane: lane l of round r holds (r + 37 l) mod 256.
template <int kLanes, class Quotients>
void ExpectEveryByteDivided(const Quotients& quotientsOf) {
  for (int round = 0; round < 256; ++round) {
    Doubles<kLanes> bytes, quotients;
    for (int lane = 0; lane < kLanes; ++lane) bytes[lane] = (round + 37 * lane) % 256;
    quotientsOf(bytes, quotients);
    for (int lane = 0; lane < kLanes; ++lane) {
      const double expected = bytes[lane] / 255.0;
      ASSERT_TRUE(SameDouble(quotients[lane], expected))
          << quotients[lane] << " for byte " << bytes[lane] << " in lane " << lane << " of "
          << kLanes;
    }
  }
}

TEST(ByteQuotientTest, EveryByteIsTheDivisionsQuotientOnEachWidth) {
  if (!ProcessorHasLanes(4)) {
    GTEST_SKIP() << "the processor has no AVX2 with FMA";
  }
  ExpectEveryByteDivided<4>(QuotientsOfFour);
  if (ProcessorHasLanes(8)) ExpectEveryByteDivided<8>(QuotientsOfEight);
}

}  // namespace

#endif  // PRISMDRIFTER_X86_ROADS
