// prismdrifter_bench: every speed goal measured side by side in one run,
// then printed as ratios. Run with repetitions, for example
//   prismdrifter_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// and with --benchmark_filter to run a part.
#include <benchmark/benchmark.h>

#include <vector>

#include "frei0r_filter_bench.h"
#include "module_render_bench.h"
#include "ofx_plugin_bench.h"
#include "per_pixel_bench.h"
#include "ratio_report.h"
#include "user_settings_bench.h"

namespace {

using host_runtime::Depth;

// The "1 thread / 2 threads" ratios below name the counts 1 and 2 directly, so both have to stay
// in this list for those benchmarks to be registered.
constexpr int kThreadCounts[] = {1, 2};

// Each goal at every size and thread count; the goals are set at
// 3840x2160 on one thread. Each depth is also set against the copy-only
// callback at the same depth, the cost of the host's iterate alone.
std::vector<Ratio> TargetRatios() {
  // Each entry is a label, the name of the benchmark above the line, the name of the one below it,
  // and the goal as text. The names come from the same helpers that registration uses, so a change
  // of name format reaches both sides.
  std::vector<Ratio> ratios;
  const BenchSetting kDefault = BenchSetting::kDefault, kGeneral = BenchSetting::kGeneral;
  auto settingName = [](BenchSetting setting) {
    return std::string(setting == BenchSetting::kDefault ? "Default " : "General ");
  };
  for (const FrameSize& size : kFrameSizes) {
    for (int threads : kThreadCounts) {
      const std::string where =
          std::string(" ") + size.name + ", " + std::to_string(threads) + " thr";
      // A ratio of 0.35 means 35 ms for the module where OpenCV takes 100 ms. Without OpenCV the
      // peer registers nothing, so its name then has no measurement behind it.
      ratios.push_back({"Default 8 / OpenCV 3 warps + merge" + where,
                        ModuleBenchName(kDefault, Depth::k8, size, threads),
                        OpenCvBenchName(kDefault, size, threads), "<= 0.35"});
      ratios.push_back({"Default 8 / copy-only callback" + where,
                        ModuleBenchName(kDefault, Depth::k8, size, threads),
                        CopyBenchName(size, threads), "<= 1.5"});
      ratios.push_back({"General 8 / OpenCV 3 warps + merge" + where,
                        ModuleBenchName(kGeneral, Depth::k8, size, threads),
                        OpenCvBenchName(kGeneral, size, threads), "<= 1.0"});
      for (BenchSetting setting : {kDefault, kGeneral}) {
        for (Depth depth : {Depth::k16, Depth::k32}) {
          // If Default at 8 bits takes 10 ms, the goals allow 11.5 ms at 16 bits and 13 ms in
          // float.
          const char* target = setting == kGeneral   ? "<= 1.5"
                               : depth == Depth::k16 ? "<= 1.15"
                                                     : "<= 1.3";
          ratios.push_back({settingName(setting) + DepthName(depth) + " / the same at 8" + where,
                            ModuleBenchName(setting, depth, size, threads),
                            ModuleBenchName(setting, Depth::k8, size, threads), target});
        }
        // The empty target marks these ratios as information only, with no goal to meet.
        for (Depth depth : {Depth::k16, Depth::k32}) {
          ratios.push_back({settingName(setting) + DepthName(depth) + " / copy-only at " +
                                DepthName(depth) + where,
                            ModuleBenchName(setting, depth, size, threads),
                            CopyBenchName(size, threads, depth), ""});
        }
      }
    }
#if PRISMDRIFTER_WITH_FREI0R
    for (int threads : kThreadCounts) {
      for (BenchSetting setting : {kDefault, kGeneral}) {
        ratios.push_back(
            {std::string("frei0r update ") + (setting == kDefault ? "Default" : "General") +
                 " / the module's render " + size.name + ", " + std::to_string(threads) + " thr",
             Frei0rBenchName(setting, size, threads),
             ModuleBenchName(setting, Depth::k8, size, threads), "<= 1.5"});
      }
    }
#endif
#if PRISMDRIFTER_WITH_OFX
    // The OpenFX plug-in's render at 1920x1080 against the module's own.
    for (int threads : kThreadCounts) {
      for (BenchSetting setting : {kDefault, kGeneral}) {
        for (Depth depth : {Depth::k8, Depth::k16, Depth::k32}) {
          // main registers the OpenFX renders at width 1920 only, so other sizes would name
          // benchmarks that never run.
          if (size.width != 1920) continue;
          ratios.push_back({"OpenFX render " + settingName(setting) + DepthName(depth) +
                                " / the module's render " + size.name + ", " +
                                std::to_string(threads) + " thr",
                            OfxBenchName(setting, depth, size, threads),
                            ModuleBenchName(setting, depth, size, threads), "<= 1.3"});
        }
      }
    }
    // Thread count 0 is the every-core run. These benchmarks measure the CPU time of the whole
    // process, so the goal bounds the extra work of threading: 100 ms of CPU on one thread allows
    // 130 ms summed over all cores.
    if (size.width == 1920) {
      for (BenchSetting setting : {kDefault, kGeneral}) {
        ratios.push_back(
            {"OpenFX CPU " + settingName(setting) + "8, every core / 1 thread " + size.name,
             OfxCpuBenchName(setting, size, 0), OfxCpuBenchName(setting, size, 1), "<= 1.3", true});
      }
    }
#endif
    // Here a larger ratio is better, since it is the speedup from the second thread: 36 ms on one
    // thread and 20 ms on two give exactly 1.8.
    for (BenchSetting setting : {kDefault, kGeneral}) {
      ratios.push_back({settingName(setting) + "8, 1 thread / 2 threads " + size.name,
                        ModuleBenchName(setting, Depth::k8, size, 1),
                        ModuleBenchName(setting, Depth::k8, size, 2),
                        setting == kDefault ? ">= 1.8" : ">= 1.6"});
    }
  }
  return ratios;
}

}  // namespace

// Registers everything, runs it, then prints the ratios. The registered benchmarks keep the
// address of `frames` and fetch plates from it as they run, so it has to outlive the run.
int main(int argc, char** argv) {
  FrameStore frames;
  for (const FrameSize& size : kFrameSizes) {
    for (int threads : kThreadCounts) {
      RegisterModuleRenders(frames, size, threads);
      RegisterOpenCvPeers(frames, size, threads);
#if PRISMDRIFTER_WITH_FREI0R
      RegisterFrei0rUpdates(frames, size, threads);
#endif
#if PRISMDRIFTER_WITH_OFX
      if (size.width == 1920) RegisterOfxRenders(frames, size, threads);
#endif
    }
#if PRISMDRIFTER_WITH_OFX
    if (size.width == 1920) RegisterOfxCpuRenders(frames, size);
#endif
  }
  // Unlike the module renders, this call makes its 1920x1080 plates while registering, so they are
  // built even if a filter leaves the per-pixel benchmarks out.
  RegisterPerPixelCalls(frames);
  RegisterUserSettingRenders(frames);

  // Initialize removes the flags it knows from argv; whatever is left over ends the program with 1
  // before anything is timed.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Takes the place of the library's default display reporter, and has to be filled by the run
  // before PrintRatios reads it.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter, TargetRatios());
  PrintRatios(reporter, UserSettingRatios());
  benchmark::Shutdown();
  return 0;
}
