// IteratePixels through the host runtime: depth choice, suites given back,
// failures, threads and world layouts.
#include "engine/pixel_iteration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/reference/fill_func.h"
#include "engine/split_info.h"
#include "host_runtime/host.h"
#include "host_runtime/world.h"
#include "split_controls.h"

namespace {

using host_runtime::Depth;
using host_runtime::World;

// A source with varied pixels at every depth, in the depth's own units.
World PatternSource(A_long width, A_long height, Depth depth, A_long padding = 0,
                    bool bottomUp = false) {
  World world(width, height, depth, padding, bottomUp);
  // The stored value that means 1.0 at this depth. 16-bit white is 32768, not 65535.
  const double full = depth == Depth::k8 ? 255 : depth == Depth::k16 ? 32768 : 1.0;
  for (A_long y = 0; y < height; ++y) {
    for (A_long x = 0; x < width; ++x) {
      // Alpha runs from 0 to 1 in tenths: (1, 0) gives 0.7, and (5, 3) gives 44 % 11 = 0, fully
      // transparent. A step of one column or one row always changes it, so a shifted read can't go
      // unnoticed.
      const double a = ((x * 7 + y * 3) % 11) / 10.0;
      world.Set(x, y,
                {a * full, ((x * 5) % 9) / 8.0 * full, ((y * 3) % 7) / 6.0 * full,
                 ((x + y) % 5) / 4.0 * full});
    }
  }
  return world;
}

// Angles and anchors are 16.16 values, so 17 << 16 is 17 degrees. The fractional distance, the
// turn and the scale put samples between pixels, and the non-zero hue shift keeps the hue mix
// switched on.
SplitControls TurnedControls() {
  SplitControls c;
  c.distance = 3.7;
  c.rotation = 17 << 16;
  c.scale = 120.0;
  c.hueShift = 40 << 16;
  c.anchorX = 9 << 16;
  c.anchorY = 6 << 16;
  return c;
}

// Passes on the code IteratePixels returns and lets what it throws escape; the tests tell these
// two ways of failing apart.
PF_Err Iterate(host_runtime::Host& host, SplitInfo& info, World& output) {
  host_runtime::CallScope scope(host);
  PF_InData in = host.MakeInData();
  return IteratePixels(&in, info, output.def());
}

// The error code IteratePixels throws, or nothing.
std::optional<PF_Err> ThrownCode(host_runtime::Host& host, SplitInfo& info, World& output) {
  // A code that is returned, not thrown, is dropped here, so nullopt means only that nothing was
  // thrown.
  try {
    Iterate(host, info, output);
  } catch (PF_Err err) {
    return err;
  }
  return std::nullopt;
}

// Pixel must be the type of the path that ran, not of the world. When a float world goes down the
// 8-bit path, its rows are read back as 4-byte pixels. The ASSERT leaves only this helper, at the
// first pixel that differs.
template <class Pixel>
void ExpectEveryPixelFromFillFunc(SplitInfo& info, World& output) {
  for (A_long y = 0; y < output.height(); ++y) {
    for (A_long x = 0; x < output.width(); ++x) {
      Pixel in{}, expected{};
      FillFunc<Pixel>(&info, x, y, &in, &expected);
      ASSERT_EQ(std::memcmp(&expected, &output.At<Pixel>(x, y), sizeof(Pixel)), 0)
          << x << ", " << y;
    }
  }
}

// Gives the name as the suite log spells it, with the suite's version number after the last space.
std::string IterateSuiteOf(Depth depth) {
  switch (depth) {
    case Depth::k16:
      return "PF iterate16 Suite 2";
    case Depth::k32:
      return "PF iterateFloat Suite 1";
    default:
      return "PF Iterate8 Suite 2";
  }
}

// World and path are separate because the path follows what the host reports: a float world whose
// format can't be learned is expected to run as 8-bit.
struct DepthCase {
  const char* name;
  Depth world;
  std::optional<PF_PixelFormat> reported;  // what PF_GetPixelFormat answers
  bool worldSuiteRefused;
  Depth path;  // the FillFunc instance and iterate suite expected
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DepthChoice : public testing::TestWithParam<DepthCase> {};

TEST_P(DepthChoice, PicksTheSuiteAndFillFuncOfTheFormat) {
  const DepthCase& t = GetParam();
  host_runtime::Host host;
  if (t.reported) host.faults.reportedPixelFormat = t.reported;
  if (t.worldSuiteRefused) host.faults.refusedSuites.insert(kPFWorldSuite);
  std::vector<A_long> progress;
  // The callback appends to a plain vector with no lock, so this run stays on one thread.
  host.settings.threads = 1;
  host.settings.progress = [&](A_long current, A_long total) {
    // The total is the output height, 13: progress counts rows, not the 260 pixels.
    EXPECT_EQ(total, 13);
    progress.push_back(current);
  };
  World source = PatternSource(20, 13, t.world);
  World output(20, 13, t.world);
  SplitInfo info = BuildPlan(TurnedControls(), source.def(), 20, 13);

  EXPECT_EQ(Iterate(host, info, output), PF_Err_NONE);

  switch (t.path) {
    case Depth::k8:
      ExpectEveryPixelFromFillFunc<PF_Pixel>(info, output);
      break;
    case Depth::k16:
      ExpectEveryPixelFromFillFunc<PF_Pixel16>(info, output);
      break;
    case Depth::k32:
      ExpectEveryPixelFromFillFunc<PF_PixelFloat>(info, output);
      break;
  }
  std::vector<std::string> log;
  // A refused suite leaves no entry. Otherwise the world suite must already be given back before
  // the iterate suite is acquired, because the log is compared in order.
  if (!t.worldSuiteRefused) {
    log = {"acquire PF World Suite 2", "release PF World Suite 2"};
  }
  log.push_back("acquire " + IterateSuiteOf(t.path));
  log.push_back("release " + IterateSuiteOf(t.path));
  EXPECT_EQ(host.SuiteLog(), log);
  EXPECT_EQ(host.SuitesHeld(), 0);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 13);
}

// The last three cases all expect the 8-bit path: a format code that isn't recognised and a
// refused world suite end the same way, without an error.
INSTANTIATE_TEST_SUITE_P(
    Formats, DepthChoice,
    testing::Values(DepthCase{"Eight", Depth::k8, std::nullopt, false, Depth::k8},
                    DepthCase{"Sixteen", Depth::k16, std::nullopt, false, Depth::k16},
                    DepthCase{"Float", Depth::k32, std::nullopt, false, Depth::k32},
                    DepthCase{"UnknownCode", Depth::k32, 0x12345678, false, Depth::k8},
                    DepthCase{"NoWorldSuite16", Depth::k16, std::nullopt, true, Depth::k8},
                    DepthCase{"NoWorldSuiteFloat", Depth::k32, std::nullopt, true, Depth::k8}),
    [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

class MissingIterateSuite : public testing::TestWithParam<Depth> {};

TEST_P(MissingIterateSuite, Throws516WithTheWorldUntouched) {
  const Depth depth = GetParam();
  const std::string suite = IterateSuiteOf(depth);
  host_runtime::Host host;
  // Refusals go by name without version, so "PF iterate16 Suite 2" is cut at its last space to "PF
  // iterate16 Suite".
  host.faults.refusedSuites.insert(suite.substr(0, suite.rfind(' ')));
  World source = PatternSource(8, 6, depth);
  World output(8, 6, depth, 8);
  // A non-zero fill, so that even a write of zeros would show against the copy taken next.
  output.Fill({1, 2, 3, 4});
  const World before = output;
  SplitInfo info = BuildPlan(TurnedControls(), source.def(), 8, 6);

  EXPECT_EQ(ThrownCode(host, info, output), std::optional<PF_Err>(PF_Err_BAD_CALLBACK_PARAM));
  EXPECT_EQ(output.Bytes(), before.Bytes());
  // The world suite was acquired before the iterate suite was refused, and it must still be given
  // back when the exception leaves.
  EXPECT_EQ(host.SuitesHeld(), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, MissingIterateSuite,
                         testing::Values(Depth::k8, Depth::k16, Depth::k32));

// Unlike a refused world suite, which falls back to 8-bit, a missing basic suite is an error: no
// iterate suite can be acquired without it.
TEST(PixelIteration, NoBasicSuiteThrows516) {
  host_runtime::Host host;
  host.faults.nullBasicSuite = true;
  World output(4, 4, Depth::k8);
  output.Fill({9, 9, 9, 9});
  const World before = output;
  SplitInfo info = BuildPlan(TurnedControls(), nullptr, 4, 4);
  EXPECT_EQ(ThrownCode(host, info, output), std::optional<PF_Err>(PF_Err_BAD_CALLBACK_PARAM));
  EXPECT_EQ(output.Bytes(), before.Bytes());
}

TEST(PixelIteration, IterateErrorIsReturnedUnchanged) {
  host_runtime::Host host;
  // Makes the host's iterate call itself fail. Its code must come back as the return value; if it
  // were thrown, Iterate would let it escape and the test would fail.
  host.faults.calls.push_back({"iterate", 0, PF_Interrupt_CANCEL});
  World output(4, 4, Depth::k16);
  SplitInfo info = BuildPlan(TurnedControls(), nullptr, 4, 4);
  EXPECT_EQ(Iterate(host, info, output), PF_Interrupt_CANCEL);
  EXPECT_EQ(host.SuitesHeld(), 0);
}

class Threads : public testing::TestWithParam<Depth> {};

TEST_P(Threads, ManyThreadsGiveTheSameBitsAsOne) {
  const Depth depth = GetParam();
  World source = PatternSource(61, 47, depth);
  SplitControls c = TurnedControls();
  c.tiling = 2;
  c.anchorX = 30 << 16;
  SplitInfo info = BuildPlan(c, source.def(), 61, 47);
  // The output is 70 x 52, so it covers layer columns -5 to 64 and rows 3 to 54 of a 61 x 47
  // layer. Pixels past the left, right and bottom edges therefore go through the repeat tiling
  // too.
  info.outputOrigin = {-5, 3};

  host_runtime::Host single, many;
  single.settings.threads = 1;
  many.settings.threads = 8;
  World one(70, 52, depth), eight(70, 52, depth);
  // Both runs read the same plan, so the thread count is the only difference between them.
  EXPECT_EQ(Iterate(single, info, one), PF_Err_NONE);
  EXPECT_EQ(Iterate(many, info, eight), PF_Err_NONE);
  EXPECT_EQ(one.Bytes(), eight.Bytes());
}

INSTANTIATE_TEST_SUITE_P(Depths, Threads, testing::Values(Depth::k8, Depth::k16, Depth::k32));

// Padding and bottom-up rows, in the source and in the output, change no pixel.
class WorldLayouts : public testing::TestWithParam<Depth> {};

TEST_P(WorldLayouts, PaddingAndNegativeRowbytesGiveTheSamePixels) {
  const Depth depth = GetParam();
  World plainSource = PatternSource(23, 17, depth);
  World oddSource = PatternSource(23, 17, depth, 40, true);
  SplitControls c = TurnedControls();
  // Each plan points at its own source world, so the two layouts need a plan each, though the
  // controls and the pixels are the same.
  SplitInfo plainInfo = BuildPlan(c, plainSource.def(), 23, 17);
  SplitInfo oddInfo = BuildPlan(c, oddSource.def(), 23, 17);

  host_runtime::Host host;
  World plainOutput(23, 17, depth);
  World oddOutput(23, 17, depth, 24, true);
  EXPECT_EQ(Iterate(host, plainInfo, plainOutput), PF_Err_NONE);
  EXPECT_EQ(Iterate(host, oddInfo, oddOutput), PF_Err_NONE);
  // The memory of the two outputs differs by design, so pixels are compared here, not Bytes().
  EXPECT_TRUE(plainOutput.SamePixels(oddOutput));
}

INSTANTIATE_TEST_SUITE_P(Depths, WorldLayouts, testing::Values(Depth::k8, Depth::k16, Depth::k32));

}  // namespace
