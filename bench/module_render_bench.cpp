// The module's whole plain render through the host runtime and its
// threaded iterate, and the copy-only callback through the same iterate.
#include "module_render_bench.h"

#include <cstring>
#include <string>
#include <utility>

#include "host_runtime/host.h"
#include "iterate_suite_of.h"
#include "shell/param_table.h"

namespace {

using host_runtime::Depth;

// Call this after the timing loop, when iterations() is final. The counter holds total megapixels
// and kIsRate divides it by the elapsed time: 100 frames of 1920x1080 are 207.36 Mpx, so 2 seconds
// give 103.68 Mpx/s.
void CountPixels(benchmark::State& state, const FrameSize& size) {
  const double pixels = double(size.width) * size.height * double(state.iterations());
  state.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

void RenderWithModule(benchmark::State& state, FrameStore* frames, BenchSetting setting,
                      Depth depth, FrameSize size, int threads) {
  // Each run sets up its own module, so the General values written below cannot carry over into a
  // Default run.
  BenchModule module = SetUpBenchModule(state, size);
  if (!module.host) return;
  if (setting == BenchSetting::kGeneral) {
    module.values[kParamScale].u.fs_d.value = 110.0;
    // The angle is 16.16 fixed point, so 5 degrees is 5 * 65536 = 327680, while scale is a plain
    // double in percent.
    module.values[kParamRotation].u.ad.value = 5 << 16;
  }
  TimePlainRenders(state, module, *frames, depth, size, threads);
}

// Has the signature the iterate suites call for each pixel; the refcon and the coordinates are not
// needed for a copy.
template <class Pixel>
PF_Err CopyPixel(void*, A_long, A_long, Pixel* in, Pixel* out) {
  *out = *in;
  return PF_Err_NONE;
}

// Not named "...Iterate<...>": callgrind_per_pixel.sh toggles counting on
// the host's Iterate<Pixel>, and a match here would toggle it back off.
template <class Pixel>
void CopyEveryPixel(benchmark::State& state, FrameStore* frames, FrameSize size, int threads) {
  using Of = IterateSuiteOf<Pixel>;
  using Suite = typename Of::Suite;
  // The pixel type fixes the depth, so the suite, the plate and the output agree on the pixel
  // layout.
  constexpr Depth depth = Of::kDepth;
  host_runtime::Host host;
  host.settings.threads = threads;
  host_runtime::World& input = frames->Plate(size, depth);
  host_runtime::World output(size.width, size.height, depth);
  host_runtime::CallScope scope(host);
  PF_InData in = host.MakeInData();
  const void* found = nullptr;
  // Nothing has been acquired when this fails, so the early return has no suite to release; after
  // success, ReleaseSuite below balances the call.
  if (in.pica_basicP->AcquireSuite(Of::kName, Of::kVersion, &found) != kSPNoError) {
    state.SkipWithError("iterate suite");
    return;
  }
  const auto* iterate = static_cast<const Suite*>(found);
  // One untimed pass keeps first-use costs out of the timings. The null area means the whole
  // frame, and the null refcon is fine because CopyPixel ignores it.
  iterate->iterate(&in, 0, size.height, input.def(), nullptr, nullptr, CopyPixel<Pixel>,
                   output.def());
  for (auto _ : state) {
    iterate->iterate(&in, 0, size.height, input.def(), nullptr, nullptr, CopyPixel<Pixel>,
                     output.def());
  }
  in.pica_basicP->ReleaseSuite(Of::kName, Of::kVersion);
  CountPixels(state, size);
}

template <class Pixel>
void RegisterCopy(FrameStore& frames, const FrameSize& size, int threads) {
  // The library copies the name, so the temporary string may go, but only the address of `frames`
  // is kept.
  benchmark::RegisterBenchmark(CopyBenchName(size, threads, IterateSuiteOf<Pixel>::kDepth).c_str(),
                               CopyEveryPixel<Pixel>, &frames, size, threads)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

std::string DepthName(Depth depth) {
  return depth == Depth::k8 ? "8" : depth == Depth::k16 ? "16" : "Float";
}

// General at 16 bits on two threads gives, for kind "Module",
// "Module/General/16/1920x1080/threads:2".
std::string SettingBenchName(const char* kind, BenchSetting setting, Depth depth,
                             const FrameSize& size, int threads) {
  return std::string(kind) + "/" + (setting == BenchSetting::kDefault ? "Default" : "General") +
         "/" + DepthName(depth) + "/" + size.name + "/threads:" + std::to_string(threads);
}

// "Module" has to equal the kind that RegisterModuleRenders passes on, or the ratios would name
// benchmarks that were not registered.
std::string ModuleBenchName(BenchSetting setting, Depth depth, const FrameSize& size, int threads) {
  return SettingBenchName("Module", setting, depth, size, threads);
}

BenchModule SetUpBenchModule(benchmark::State& state, const FrameSize& size) {
  BenchModule module;
  module.host = std::make_unique<host_runtime::Host>(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out;
  std::memset(&out, 0, sizeof out);
  // ParamsSetup runs only if GlobalSetup succeeded. On failure the host is reset, and callers take
  // the empty pointer as their sign to return.
  if (module.host->GlobalSetup(out) != PF_Err_NONE ||
      module.host->ParamsSetup(out) != PF_Err_NONE) {
    state.SkipWithError("module setup");
    module.host.reset();
    return module;
  }
  // The frame gets its size first because DefaultValues takes the frame as its input.
  module.frame.fullWidth = size.width;
  module.frame.fullHeight = size.height;
  module.values = module.host->DefaultValues(module.frame);
  return module;
}

void TimePlainRenders(benchmark::State& state, BenchModule& module, FrameStore& frames, Depth depth,
                      const FrameSize& size, int threads) {
  host_runtime::Host& host = *module.host;
  host_runtime::World& input = frames.Plate(size, depth);
  host_runtime::World output(size.width, size.height, depth);
  host.settings.threads = threads;
  // The result is not checked here, since a render that keeps failing is caught by the first timed
  // pass.
  host.RenderPlain(module.frame, module.values, input, output);  // untimed
  for (auto _ : state) {
    if (host.RenderPlain(module.frame, module.values, input, output) != PF_Err_NONE) {
      // After SkipWithError the function has to leave the loop; returning also skips the pixel
      // count, which would describe a failed run.
      state.SkipWithError("render");
      return;
    }
  }
  CountPixels(state, size);
}

void RegisterSettingRenders(const char* kind, SettingRender render, FrameStore& frames,
                            const FrameSize& size, int threads) {
  for (BenchSetting setting : {BenchSetting::kDefault, BenchSetting::kGeneral}) {
    for (Depth depth : {Depth::k8, Depth::k16, Depth::k32}) {
      // UseRealTime reports wall time, because the CPU time of the calling thread alone would
      // leave out work done on the pool's threads.
      benchmark::RegisterBenchmark(SettingBenchName(kind, setting, depth, size, threads).c_str(),
                                   render, &frames, setting, depth, size, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
}

// The name carries no setting, so one copy benchmark, such as
// "CopyCallback/8/1920x1080/threads:1", serves both the Default and the General ratios.
std::string CopyBenchName(const FrameSize& size, int threads, Depth depth) {
  return "CopyCallback/" + DepthName(depth) + "/" + size.name +
         "/threads:" + std::to_string(threads);
}

void RegisterModuleRenders(FrameStore& frames, const FrameSize& size, int threads) {
  RegisterSettingRenders("Module", RenderWithModule, frames, size, threads);
  // The copy-only callback at every depth: what the host's iterate costs
  // with no work per pixel, the anchor of each depth.
  RegisterCopy<PF_Pixel>(frames, size, threads);
  RegisterCopy<PF_Pixel16>(frames, size, threads);
  RegisterCopy<PF_PixelFloat>(frames, size, threads);
}
