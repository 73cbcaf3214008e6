// Throughput of the per-pixel function on a 1920 x 1080 world: single thread
// by direct calls, and the whole iteration through the stand-in host's
// threaded iterate suites.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/fill_func.h"
#include "split_settings.h"
#include "standin/host.h"
#include "standin/world.h"

namespace {

using standin::Depth;

constexpr A_long kWidth = 1920;
constexpr A_long kHeight = 1080;

// Smooth gradients with partial alpha, in the depth's own units.
standin::World PatternSource(Depth depth) {
  standin::World world(kWidth, kHeight, depth);
  const double full = depth == Depth::k8 ? 255 : depth == Depth::k16 ? 32768 : 1.0;
  for (A_long y = 0; y < kHeight; ++y) {
    for (A_long x = 0; x < kWidth; ++x) {
      // Alpha is a checkerboard of half and full: (x ^ y) & 1 is 1 when exactly one coordinate is
      // odd. Nothing is rounded here, so at 8 bits Set is handed 127.5 for half alpha.
      world.Set(x, y, {(0.5 + 0.5 * ((x ^ y) & 1)) * full, x / double(kWidth) * full,
                       y / double(kHeight) * full, ((x + y) % 256) / 255.0 * full});
    }
  }
  return world;
}

void ReportPixels(benchmark::State& state) {
  // The cast on the first factor keeps the whole product in floating point, so a long run cannot
  // overflow A_long.
  const double pixels = double(kWidth) * kHeight * double(state.iterations());
  state.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

// Pixel must be the pixel type of kDepth: the source world is made from kDepth, the output buffer
// from Pixel.
template <class Pixel, Depth kDepth>
void FillFuncSingleThread(benchmark::State& state, SplitSettings settings) {
  const standin::World source = PatternSource(kDepth);
  // The source and the plan are made before the loop, so the timing covers the per-pixel calls and
  // not their setup.
  SplitInfo info = PlanFor(settings, *source.def());
  std::vector<Pixel> output(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    Pixel* out = output.data();
    for (A_long y = 0; y < kHeight; ++y) {
      // The output buffer has no row padding, so out runs on from one row to the next without
      // being reset.
      for (A_long x = 0; x < kWidth; ++x, ++out) FillFunc<Pixel>(&info, x, y, out, out);
    }
    // Together these two calls make the compiler treat the pixels as read, so it cannot drop the
    // stores as dead.
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  ReportPixels(state);
}

template <Depth kDepth>
void ThreadedIteration(benchmark::State& state) {
  standin::Host host;  // all cores
  const standin::World source = PatternSource(kDepth);
  standin::World output(kWidth, kHeight, kDepth);
  SplitInfo info = PlanFor(DefaultSettings(), *source.def());
  standin::CallScope scope(host);
  PF_InData in = host.MakeInData();
  for (auto _ : state) {
    if (IteratePixels(&in, info, output.def()) != PF_Err_NONE) state.SkipWithError("iterate");
  }
  ReportPixels(state);
}

struct NamedSettings {
  const char* name;
  SplitSettings settings;
};

template <class Pixel, Depth kDepth>
void RegisterFillFunc(const char* depthName) {
  const NamedSettings all[] = {{"Default", DefaultSettings()},
                               {"AllMapsEqual", AllMapsEqual()},
                               {"RotatedRepeat", RotatedRepeat()}};
  for (const NamedSettings& s : all) {
    const std::string name = std::string("FillFunc") + depthName + "/" + s.name;
    // RegisterBenchmark keeps its own copies of the name and the settings, as both locals are gone
    // by the time the benchmark runs.
    benchmark::RegisterBenchmark(name.c_str(), FillFuncSingleThread<Pixel, kDepth>, s.settings)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterFillFunc<PF_Pixel, Depth::k8>("8");
  RegisterFillFunc<PF_Pixel16, Depth::k16>("16");
  RegisterFillFunc<PF_PixelFloat, Depth::k32>("Float");
  // Real time is needed for the threaded runs: CPU time is taken from the calling thread and would
  // miss work done on others.
  benchmark::RegisterBenchmark("ThreadedIteration8", ThreadedIteration<Depth::k8>)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("ThreadedIteration16", ThreadedIteration<Depth::k16>)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("ThreadedIterationFloat", ThreadedIteration<Depth::k32>)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  // Initialize takes the flags it knows out of argv, so whatever is left is unknown and ends the
  // program before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
