// The lane compositors' results before rounding, against the plain
// compositor's on the same sums. A pixel of doubles keeps what each lane
// formed: a lane that rounds one step differently (a sum taken in another
// order, a division left out where it changes a bit) shows here, where the
// stored 8-bit, 16-bit or float pixel would mostly hide it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/channel_compositor.h"
#include "engine/fast/kernels/lane_backend.h"
#include "engine/fast/lane_roads.h"
#include "engine/fast/rows/lane_compositor.h"
#include "engine/hue_mix.h"
#include "engine/pixel_traits.h"
#include "same_bits.h"

namespace {

using Random = std::mt19937;

double Uniform(Random& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}
bool Chance(Random& random, double p) { return Uniform(random, 0, 1) < p; }

// What a run's sums are like.
enum class Sums {
  kOrdinary,  // alphas and colours anywhere in and a little beyond 0..1
  kOpaque,    // most pixels' largest alpha exactly 1, as under opaque sources
  kRare,      // signed zeros, infinities, NaN, alphas at the empty threshold
};

double RareSum(Random& random) {
  const double rare[] = {0.0,
                         -0.0,
                         1.0,
                         std::nextafter(1.0, 2.0),
                         kEmptyAlpha,
                         std::nextafter(kEmptyAlpha, 1.0),
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         1e300};
  constexpr int kRare = sizeof rare / sizeof rare[0];
  const int pick = std::uniform_int_distribution<int>(0, kRare + 3)(random);
  return pick < kRare ? rare[pick] : Uniform(random, -0.3, 1.3);
}

// Pixel i's three samples, in both the run's sums and the plain samples.
void FillRun(Random& random, Sums kind, RunSums& sums, ChannelSample (&samples)[kPlannedRun][3]) {
  for (int64_t i = 0; i < kPlannedRun; ++i) {
    // -1 (none) for one pixel in twenty of the opaque runs.
    const int opaqueChannel =
        Chance(random, 0.05) ? -1 : std::uniform_int_distribution<int>(0, 2)(random);
    for (int k = 0; k < 3; ++k) {
      ChannelSample& s = samples[i][k];
      if (kind == Sums::kRare) {
        s = {RareSum(random), RareSum(random), RareSum(random), RareSum(random)};
      } else {
        const double alpha = kind == Sums::kOpaque && k == opaqueChannel ? 1.0
                             : Chance(random, 0.1)                       ? 0.0
                                                                         : Uniform(random, 0, 1);
        // Colours premultiplied, and now and then beyond their alpha.
        auto colour = [&] { return alpha * Uniform(random, -0.2, 1.2); };
        s = {colour(), colour(), colour(), alpha};
      }
      sums.colour[k][0][i] = s.red;
      sums.colour[k][1][i] = s.green;
      sums.colour[k][2][i] = s.blue;
      sums.alpha[k][i] = s.alpha;
    }
  }
}

std::string Show(const UnroundedPixel& p) {
  char text[160];
  std::snprintf(text, sizeof text, "(%a, %a, %a, %a)", p.alpha, p.red, p.green, p.blue);
  return text;
}

TEST(UnroundedCompositor, LanesFormThePlainCompositorsDoubles) {
  const std::vector<const LaneBackend*> roads = LaneRoadsOfThisProcessor();
  Random random(20270101);
  for (Sums kind : {Sums::kOrdinary, Sums::kOpaque, Sums::kRare}) {
    for (int n = 0; n < 150; ++n) {
      SplitInfo info;
      std::memset(&info, 0, sizeof info);
      const double degrees = n % 3 == 0 ? 0.0 : n % 3 == 1 ? 120.0 : Uniform(random, -400, 400);
      BuildHueMix(static_cast<PF_Fixed>(std::lround(degrees * 65536)), info);
      info.negative = n % 2 == 1;
      RunSums sums;
      ChannelSample samples[kPlannedRun][3];
      FillRun(random, kind, sums, samples);
      // Now and then a run's last few pixels, which take the scalar road.
      const int64_t count =
          Chance(random, 0.7) ? kPlannedRun : std::uniform_int_distribution<int>(1, 63)(random);
      for (const LaneBackend* road : roads) {
        UnroundedPixel out[kPlannedRun];
        road->compositeRunUnrounded(info, sums, count, out);
        for (int64_t i = 0; i < count; ++i) {
          UnroundedPixel expected;
          CompositePixel(info, samples[i], expected);
          const UnroundedPixel& got = out[i];
          ASSERT_TRUE(SameDouble(got.alpha, expected.alpha) && SameDouble(got.red, expected.red) &&
                      SameDouble(got.green, expected.green) && SameDouble(got.blue, expected.blue))
              << "sums of kind " << int(kind) << ", case " << n << ", hue " << degrees
              << (info.negative ? ", Negative Add" : ", Add") << ", pixel " << i << ", "
              << road->name << ": " << Show(got) << " against " << Show(expected);
        }
      }
    }
  }
}

}  // namespace
