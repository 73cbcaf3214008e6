// The frei0r filter's whole update of one frame, as a video host calls it:
// RGBA in, the module's render, RGBA out. Beside the module's own render of
// the same frame it shows what the filter adds.
#include "frei0r_filter_bench.h"

extern "C" {
#include <frei0r.h>
}
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter_exports.h"

namespace {

// The filter opened as a video host opens it, with its exports.
struct LoadedFilter : FilterExports {
  void* handle = nullptr;
  bool resolved = false;

  LoadedFilter() {
    handle = dlopen(PRISMDRIFTER_FREI0R_PATH, RTLD_NOW | RTLD_LOCAL);
    resolved = handle && !ResolveExports(handle, *this);
  }
  ~LoadedFilter() {
    if (handle) dlclose(handle);
  }
  LoadedFilter(const LoadedFilter&) = delete;
  LoadedFilter& operator=(const LoadedFilter&) = delete;
  bool ok() const { return resolved; }
};

// The plate as frei0r RGBA bytes.
std::vector<std::uint32_t> RgbaFrame(const host_runtime::World& plate) {
  std::vector<std::uint32_t> frame(static_cast<size_t>(plate.width()) * plate.height());
  auto* bytes = reinterpret_cast<unsigned char*>(frame.data());
  for (A_long y = 0; y < plate.height(); ++y) {
    for (A_long x = 0; x < plate.width(); ++x, bytes += 4) {
      const PF_Pixel& p = plate.At<PF_Pixel>(x, y);
      bytes[0] = p.red;
      bytes[1] = p.green;
      bytes[2] = p.blue;
      bytes[3] = p.alpha;
    }
  }
  return frame;
}

void UpdateThroughFilter(benchmark::State& state, FrameStore* frames, BenchSetting setting,
                         FrameSize size, int threads) {
  LoadedFilter filter;
  if (!filter.ok()) {
    state.SkipWithError("cannot load the frei0r filter");
    return;
  }
  setenv("PRISMDRIFTER_THREADS", std::to_string(threads).c_str(), 1);
  f0r_instance_t instance = filter.construct(size.width, size.height);
  unsetenv("PRISMDRIFTER_THREADS");
  if (!instance) {
    state.SkipWithError("f0r_construct");
    return;
  }
  if (setting == BenchSetting::kGeneral) {
    // Scale 110 % and Rotation 5 degrees, as the module's general render.
    double scale = 110.0 / 200.0, rotation = 5.0 / 360.0;
    filter.set(instance, &scale, 4);
    filter.set(instance, &rotation, 5);
  }
  const std::vector<std::uint32_t> input = RgbaFrame(frames->Plate(size, host_runtime::Depth::k8));
  std::vector<std::uint32_t> output(input.size());
  filter.update(instance, 0.0, input.data(), output.data());  // untimed: the first frame
  double time = 0.0;
  for (auto _ : state) {
    time += 0.04;
    filter.update(instance, time, input.data(), output.data());
  }
  filter.destruct(instance);
}

}  // namespace

std::string Frei0rBenchName(BenchSetting setting, const FrameSize& size, int threads) {
  return SettingBenchName("Frei0rUpdate", setting, host_runtime::Depth::k8, size, threads);
}

void RegisterFrei0rUpdates(FrameStore& frames, const FrameSize& size, int threads) {
  for (BenchSetting setting : {BenchSetting::kDefault, BenchSetting::kGeneral}) {
    benchmark::RegisterBenchmark(Frei0rBenchName(setting, size, threads).c_str(),
                                 UpdateThroughFilter, &frames, setting, size, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}
