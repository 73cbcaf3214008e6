// The module declares threaded rendering, so a host may render several frames
// at once. Hundreds of frames of random sizes, parameters, depths and paths,
// rendered on eight threads at once through one loaded module (and some big
// enough that their own iteration is shared out too), each equal to its
// serial render.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "host_runtime/host.h"
#include "shell/param_table.h"

namespace {

using host_runtime::Depth;
using host_runtime::World;

// One frame to render with everything it needs, its input layer owned. The same job is rendered
// twice, first serially and then on one of the threads, so a render must leave it unchanged.
struct FrameJob {
  host_runtime::Frame frame;
  host_runtime::ParamValues values;
  std::unique_ptr<World> layer;
  Depth depth;
  bool smart;
};

// Fills a layer with a repeatable pattern that depends on position and seed, so neighbouring
// pixels and different frames differ and a mix-up between them shows.
std::unique_ptr<World> Layer(A_long width, A_long height, Depth depth, int seed) {
  auto world = std::make_unique<World>(width, height, depth);
  const double full = depth == Depth::k8 ? 255 : depth == Depth::k16 ? 32768 : 1.0;
  for (A_long y = 0; y < height; ++y) {
    for (A_long x = 0; x < width; ++x) {
      const unsigned v = static_cast<unsigned>(x * 37 + y * 11 + seed * 101);
      auto level = [&](unsigned k) {
        const double value = full * ((v * k) % 61) / 60.0;
        // The integer depths get whole levels, floats keep the fraction. For 8 bits at x 1, y 0,
        // seed 0, v is 37, and level(3) is 255 * (111 % 61) / 60 = 212.5, stored as 212.
        return depth == Depth::k32 ? value : static_cast<double>(static_cast<long>(value));
      };
      world->Set(x, y, {level(3), level(5), level(7), level(11)});
    }
  }
  return world;
}

std::vector<FrameJob> MakeJobs(host_runtime::Host& host, int count) {
  const Depth depths[] = {Depth::k8, Depth::k16, Depth::k32};
  // The fixed seed gives the same jobs on each run with the same standard library, so a failing
  // frame number can be looked at again.
  std::mt19937 random(20261217);
  auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  auto whole = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto degrees = [&](double low, double high) {
    // Angles are 16.16 fixed point: 90 degrees is 5898240. Even 720 degrees stays well within 32
    // bits.
    return static_cast<PF_Fixed>(std::llround(uniform(low, high) * 65536));
  };
  std::vector<FrameJob> jobs;
  for (int i = 0; i < count; ++i) {
    FrameJob job;
    // Depth repeats every three frames and the render path every two, so six frames in a row cover
    // all six pairs. The big frames, being multiples of twelve, are always 8-bit and smart.
    job.depth = depths[i % 3];
    job.smart = i % 2 == 0;
    // Every twelfth frame holds several bands of rows for the iteration's threads.
    job.frame.fullWidth = i % 12 == 0 ? 300 : whole(1, 64);
    job.frame.fullHeight = i % 12 == 0 ? 240 : whole(1, 48);
    job.frame.currentTime = i;
    // Starts from the defaults so that parameters not drawn below still hold valid values.
    job.values = host.DefaultValues(job.frame);
    job.values[kParamDistance].u.fs_d.value = uniform(-300, 300);
    job.values[kParamDirection].u.ad.value = degrees(-720, 720);
    job.values[kParamScale].u.fs_d.value = uniform(10, 400);
    job.values[kParamRotation].u.ad.value = degrees(-720, 720);
    job.values[kParamWeightRed].u.fs_d.value = uniform(-200, 200);
    job.values[kParamWeightGreen].u.fs_d.value = uniform(-200, 200);
    job.values[kParamWeightBlue].u.fs_d.value = uniform(-200, 200);
    job.values[kParamHueShift].u.ad.value = degrees(0, 360);
    job.values[kParamBlendMethod].u.pd.value = whole(1, 2);
    job.values[kParamTiling].u.pd.value = whole(1, 4);
    job.layer = Layer(job.frame.fullWidth, job.frame.fullHeight, job.depth, i);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// Renders by the path the job names into a new world. The smart path takes its output from the
// result, which may be null after an error, so the caller checks the pointer before comparing.
std::unique_ptr<World> Render(host_runtime::Host& host, FrameJob& job) {
  if (job.smart) {
    const PF_LRect whole{0, 0, job.frame.fullWidth, job.frame.fullHeight};
    host_runtime::SmartResult result =
        host.RenderSmart(job.frame, job.values, *job.layer, whole, job.depth);
    EXPECT_EQ(result.preRenderErr, PF_Err_NONE);
    EXPECT_EQ(result.renderErr, PF_Err_NONE);
    return std::move(result.output);
  }
  auto output = std::make_unique<World>(job.frame.fullWidth, job.frame.fullHeight, job.depth);
  EXPECT_EQ(host.RenderPlain(job.frame, job.values, *job.layer, *output), PF_Err_NONE);
  return output;
}

TEST(ConcurrentFrames, EachFrameEqualsItsSerialRender) {
  host_runtime::Host host(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out{};
  ASSERT_EQ(host.GlobalSetup(out), PF_Err_NONE);
  ASSERT_NE(out.out_flags2 & PF_OutFlag2_SUPPORTS_THREADED_RENDERING, 0);
  ASSERT_EQ(host.ParamsSetup(out), PF_Err_NONE);
  host.settings.threads = 2;  // each frame's iteration is threaded as well

  constexpr int kFrames = 240;
  std::vector<FrameJob> jobs = MakeJobs(host, kFrames);
  std::vector<std::unique_ptr<World>> serial;
  // The reference renders are finished before any thread starts, so nothing else runs beside them.
  for (FrameJob& job : jobs) serial.push_back(Render(host, job));

  // Sized in advance so that it never reallocates; each thread writes only the slots of the frames
  // it took, and no lock is needed.
  std::vector<std::unique_ptr<World>> concurrent(kFrames);
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // The atomic increment gives each index to exactly one thread. A thread stops at its first
      // index past the end, so the counter finishes at 248: 240 frames and one extra step for each
      // of eight threads.
      for (int i = next++; i < kFrames; i = next++) concurrent[i] = Render(host, jobs[i]);
    });
  }
  // Joining makes the threads' results visible here, and must come before the comparison and the
  // held counts.
  for (std::thread& thread : threads) thread.join();

  for (int i = 0; i < kFrames; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(serial[i] && concurrent[i]);
    EXPECT_TRUE(concurrent[i]->SamePixels(*serial[i]));
  }
  // Counted after both passes, so a suite or checkout that any render failed to give back shows
  // here.
  EXPECT_EQ(host.SuitesHeld(), 0);
  EXPECT_EQ(host.ParamCheckoutsHeld(), 0);
  EXPECT_EQ(host.LayerCheckoutsHeld(), 0);
}

}  // namespace
