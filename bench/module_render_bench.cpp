// The module's whole plain render through the stand-in host and its
// threaded iterate, and the copy-only callback through the same iterate.
#include "module_render_bench.h"

#include <cstring>
#include <string>

#include "shell/param_table.h"
#include "standin/host.h"

namespace {

using standin::Depth;

void CountPixels(benchmark::State& state, const FrameSize& size) {
  const double pixels = double(size.width) * size.height * double(state.iterations());
  state.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

void RenderWithModule(benchmark::State& state, FrameStore* frames, BenchSetting setting,
                      Depth depth, FrameSize size, int threads) {
  standin::Host host(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out;
  std::memset(&out, 0, sizeof out);
  if (host.GlobalSetup(out) != PF_Err_NONE || host.ParamsSetup(out) != PF_Err_NONE) {
    state.SkipWithError("module setup");
    return;
  }
  standin::Frame frame;
  frame.fullWidth = size.width;
  frame.fullHeight = size.height;
  standin::ParamValues values = host.DefaultValues(frame);
  if (setting == BenchSetting::kGeneral) {
    values[kParamScale].u.fs_d.value = 110.0;
    values[kParamRotation].u.ad.value = 5 << 16;
  }
  standin::World& input = frames->Plate(size, depth);
  standin::World output(size.width, size.height, depth);
  host.settings.threads = threads;
  // Untimed: the first render loads what the module and the pool start with.
  host.RenderPlain(frame, values, input, output);
  for (auto _ : state) {
    if (host.RenderPlain(frame, values, input, output) != PF_Err_NONE) {
      state.SkipWithError("render");
      return;
    }
  }
  CountPixels(state, size);
}

PF_Err CopyPixel(void*, A_long, A_long, PF_Pixel* in, PF_Pixel* out) {
  *out = *in;
  return PF_Err_NONE;
}

void CopyThroughIterate(benchmark::State& state, FrameStore* frames, FrameSize size, int threads) {
  standin::Host host;
  host.settings.threads = threads;
  standin::World& input = frames->Plate(size, Depth::k8);
  standin::World output(size.width, size.height, Depth::k8);
  standin::CallScope scope(host);
  PF_InData in = host.MakeInData();
  const void* suite = nullptr;
  if (in.pica_basicP->AcquireSuite(kPFIterate8Suite, 2, &suite) != kSPNoError) {
    state.SkipWithError("iterate suite");
    return;
  }
  const auto* iterate = static_cast<const PF_Iterate8Suite2*>(suite);
  iterate->iterate(&in, 0, size.height, input.def(), nullptr, nullptr, CopyPixel, output.def());
  for (auto _ : state) {
    iterate->iterate(&in, 0, size.height, input.def(), nullptr, nullptr, CopyPixel, output.def());
  }
  in.pica_basicP->ReleaseSuite(kPFIterate8Suite, 2);
  CountPixels(state, size);
}

}  // namespace

std::string DepthName(Depth depth) {
  return depth == Depth::k8 ? "8" : depth == Depth::k16 ? "16" : "Float";
}

std::string ModuleBenchName(BenchSetting setting, Depth depth, const FrameSize& size, int threads) {
  return std::string("Module/") + (setting == BenchSetting::kDefault ? "Default" : "General") +
         "/" + DepthName(depth) + "/" + size.name + "/threads:" + std::to_string(threads);
}

std::string CopyBenchName(const FrameSize& size, int threads) {
  return std::string("CopyCallback/8/") + size.name + "/threads:" + std::to_string(threads);
}

void RegisterModuleRenders(FrameStore& frames, const FrameSize& size, int threads) {
  for (BenchSetting setting : {BenchSetting::kDefault, BenchSetting::kGeneral}) {
    for (Depth depth : {Depth::k8, Depth::k16, Depth::k32}) {
      benchmark::RegisterBenchmark(ModuleBenchName(setting, depth, size, threads).c_str(),
                                   RenderWithModule, &frames, setting, depth, size, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::RegisterBenchmark(CopyBenchName(size, threads).c_str(), CopyThroughIterate, &frames,
                               size, threads)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}
