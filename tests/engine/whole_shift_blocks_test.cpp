// The blocks of whole-shift pixels against the compositor one pixel at a
// time, at every depth: pixels composited side by side on every road the
// processor has, with and without a hue mix, and opaque blocks merged at
// once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/channel_compositor.h"
#include "engine/fast/kernels/lane_backend.h"
#include "engine/fast/lane_roads.h"
#include "engine/fast/own_colour_compositor.h"
#include "engine/fast/rows/opaque_merge.h"
#include "engine/fast/rows/shifted_lanes.h"
#include "engine/hue_mix.h"
#include "same_bits.h"

namespace {

using Random = std::mt19937;

// A tap: mostly small or full alphas, any colours; at float also the
// values a float world may hold beyond them.
template <class Pixel>
Pixel RandomTap(Random& random) {
  auto whole = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
    const float specials[] = {0.0f,
                              -0.0f,
                              1.0f,
                              std::nextafter(1.0f, 0.0f),
                              1e-10f,
                              -0.25f,
                              1.5f,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    auto value = [&] {
      return whole(0, 3) == 0 ? specials[whole(0, 8)]
                              : std::uniform_real_distribution<float>(-0.2f, 1.3f)(random);
    };
    return {value(), value(), value(), value()};
  } else {
    using C = decltype(Pixel::alpha);
    const int full = sizeof(C) == 1 ? 255 : 32768;
    const int top = sizeof(C) == 1 ? 255 : 65535;
    const int kind = whole(0, 3);
    const C alpha = C(kind == 0 ? whole(0, 4) : kind == 1 ? full : whole(0, top));
    return {alpha, C(whole(0, top)), C(whole(0, top)), C(whole(0, top))};
  }
}

// The compositor's result for one pixel's three taps of weight 1 under
// `info`'s blend and hue mix: every colour of each tap summed, composited
// by the plain compositor.
template <class Pixel>
Pixel ExpectedPixel(const SplitInfo& info, const Pixel& red, const Pixel& green,
                    const Pixel& blue) {
  using Traits = PixelTraits<Pixel>;
  ChannelSample samples[3] = {};
  const Pixel* taps[3] = {&red, &green, &blue};
  for (int k = 0; k < 3; ++k) {
    const double wa = Traits::UnitWeightedAlpha(taps[k]->alpha);
    samples[k].red += wa * Traits::Component(taps[k]->red);
    samples[k].green += wa * Traits::Component(taps[k]->green);
    samples[k].blue += wa * Traits::Component(taps[k]->blue);
    samples[k].alpha += wa;
  }
  Pixel out;
  CompositePixel(info, samples, out);
  return out;
}

// The same without a hue mix.
template <class Pixel>
Pixel ExpectedPixel(bool negative, const Pixel& red, const Pixel& green, const Pixel& blue) {
  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  BuildHueMix(0, info);
  info.negative = negative;
  return ExpectedPixel(info, red, green, blue);
}

// Alphas just short of full, and at 16 bits above it (a 16-bit world may
// hold up to 65535), each of which must keep a tap from counting as opaque.
template <class Pixel>
std::vector<decltype(Pixel::alpha)> NotFullAlphas() {
  if constexpr (std::is_same_v<Pixel, PF_Pixel>) return {0, 254};
  if constexpr (std::is_same_v<Pixel, PF_Pixel16>) return {0, 32767, 32769, 49152, 65535};
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat>) {
    return {0.0f, std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f),
            std::numeric_limits<float>::quiet_NaN()};
  }
}

template <class Pixel>
constexpr decltype(Pixel::alpha) kFullAlpha = sizeof(Pixel) == 4   ? 255
                                              : sizeof(Pixel) == 8 ? 32768
                                                                   : 1;

// Small alphas make quotients that land on the store's rounding halves,
// where a last-place slip shows in the stored value. One round in three
// has every tap opaque, as under an opaque source, and half of those one
// tap short of it.
template <class Pixel>
void ExpectLanesMatch(const LaneBackend& road) {
  // The two groups the road composites at once.
  const int lanes = 2 * road.lanes;
  Random random(5 + sizeof(Pixel) + lanes);
  auto whole = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int n = 0; n < 6000; ++n) {
    SplitInfo info;
    std::memset(&info, 0, sizeof info);
    const int hue = n / 2 % 3;
    const double degrees = hue == 0 ? 0.0 : hue == 1 ? 120.0 : whole(-400, 400) + 0.37;
    BuildHueMix(static_cast<PF_Fixed>(std::lround(degrees * 65536)), info);
    info.negative = n % 2 == 1;
    Pixel taps[3][16], out[16];
    const bool opaque = whole(0, 2) == 0;
    for (auto& channel : taps) {
      for (int lane = 0; lane < lanes; ++lane) {
        channel[lane] = RandomTap<Pixel>(random);
        if (opaque) channel[lane].alpha = kFullAlpha<Pixel>;
      }
    }
    if (opaque && whole(0, 1) == 0) {
      const auto alphas = NotFullAlphas<Pixel>();
      taps[whole(0, 2)][whole(0, lanes - 1)].alpha = alphas[whole(0, int(alphas.size()) - 1)];
    }
    road.Of<Pixel>().compositeShiftedLanes(info, taps[0], taps[1], taps[2], out);
    for (int lane = 0; lane < lanes; ++lane) {
      ASSERT_TRUE(
          SameBits(out[lane], ExpectedPixel(info, taps[0][lane], taps[1][lane], taps[2][lane])))
          << "round " << n << ", hue " << degrees << ", lane " << lane << " of " << road.name;
    }
  }
}

template <class Pixel>
void ExpectEveryWidthMatches() {
  for (const LaneBackend* road : LaneRoadsOfThisProcessor()) ExpectLanesMatch<Pixel>(*road);
}

TEST(ShiftedLanesTest, LanesCompositeAsThePlainCompositorAtEveryDepth) {
  ExpectEveryWidthMatches<PF_Pixel>();
  ExpectEveryWidthMatches<PF_Pixel16>();
  ExpectEveryWidthMatches<PF_PixelFloat>();
}

template <class Pixel>
void ExpectOnlyOpaqueBlocksMerged() {
  using Merge = OpaqueMerge<Pixel>;
  constexpr int kPixels = Merge::kPixels;
  const decltype(Pixel::alpha) full = kFullAlpha<Pixel>;
  Random random(3 + sizeof(Pixel));
  for (int n = 0; n < 200; ++n) {
    // At 8 bits the row filler merges only where both blends give an opaque
    // byte back unchanged, which they do.
    const bool negative = n % 2 == 1;
    Pixel taps[3][kPixels], out[kPixels];
    for (auto& channel : taps) {
      for (Pixel& tap : channel) {
        tap = RandomTap<Pixel>(random);
        tap.alpha = full;
      }
    }
    ASSERT_TRUE(Merge::Merge(taps[0], taps[1], taps[2], negative, out)) << "round " << n;
    for (int i = 0; i < kPixels; ++i) {
      ASSERT_TRUE(SameBits(out[i], ExpectedPixel(negative, taps[0][i], taps[1][i], taps[2][i])))
          << "round " << n << ", pixel " << i;
    }
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < kPixels; ++i) {
        for (const auto alpha : NotFullAlphas<Pixel>()) {
          Pixel changed[3][kPixels];
          std::memcpy(changed, taps, sizeof taps);
          changed[k][i].alpha = alpha;
          EXPECT_FALSE(Merge::Merge(changed[0], changed[1], changed[2], negative, out))
              << "channel " << k << ", pixel " << i << ", alpha " << double(alpha);
        }
      }
    }
  }
}

TEST(OpaqueMergeTest, MergesExactlyTheBlocksWhoseTapsAreAllOpaque) {
  ExpectOnlyOpaqueBlocksMerged<PF_Pixel>();
  ExpectOnlyOpaqueBlocksMerged<PF_Pixel16>();
  ExpectOnlyOpaqueBlocksMerged<PF_PixelFloat>();
}

}  // namespace
