/*
 * Times renders through the OpenFX plug-in on the same plates the module benchmarks use. Each run
 * loads the plug-in into a test host, converts the plate to the host's RGBA layout, creates an
 * instance and repeats one full-frame render. The thread count travels through an environment
 * variable, so it has to be set before the host is constructed. The same render function serves
 * both the wall-time and the process-CPU benchmarks.
 */
#include "ofx_plugin_bench.h"

#include <stdlib.h>

#include <cmath>
#include <cstring>

#include "ofx_names.h"
#include "ofx_test_host.h"

namespace {

using host_runtime::Depth;

const char* OfxDepth(Depth depth) {
  return depth == Depth::k8    ? ofx_name::kBitDepthByte
         : depth == Depth::k16 ? ofx_name::kBitDepthShort
                               : ofx_name::kBitDepthFloat;
}

// The plate as a host's RGBA image, bottom row first, straight alpha.
ofx_test::HostImage HostPlate(const host_runtime::World& plate) {
  ofx_test::HostImage image = ofx_test::MakeHostImage(OfxRectI{0, 0, plate.width(), plate.height()},
                                                      OfxDepth(plate.depth()), false, 0, 0);
  for (A_long y = 0; y < plate.height(); ++y) {
    for (A_long x = 0; x < plate.width(); ++x) {
      const host_runtime::Argb v = plate.Get(x, y);
      const double rgba[4] = {v.red, v.green, v.blue, v.alpha};
      // Plate rows run top down and the host image bottom up, so at height 1080 plate row 0 lands
      // in image row 1079.
      unsigned char* pixel = image.Pixel(x, plate.height() - 1 - y);
      for (int c = 0; c < 4; ++c) {
        if (plate.depth() == Depth::k8) {
          pixel[c] = static_cast<unsigned char>(rgba[c]);
        } else if (plate.depth() == Depth::k16) {
          // The plate's 16-bit white is 32768 and OpenFX's is 65535, so values are rescaled and
          // rounded: 32768 becomes 65535 and 16384 becomes 32768.
          const auto s = static_cast<std::uint16_t>(std::floor(rgba[c] * 65535.0 / 32768.0 + 0.5));
          std::memcpy(pixel + 2 * c, &s, 2);
        } else {
          const float f = static_cast<float>(rgba[c]);
          std::memcpy(pixel + 4 * c, &f, 4);
        }
      }
    }
  }
  return image;
}

void RenderThroughPlugin(benchmark::State& state, FrameStore* frames, BenchSetting setting,
                         Depth depth, FrameSize size, int threads) {
  // The variable is set only while the host is constructed and then removed, so this count cannot
  // leak into later benchmarks.
  setenv("PRISMDRIFTER_THREADS", std::to_string(threads).c_str(), 1);
  ofx_test::TestHost host(PRISMDRIFTER_OFX_PATH);
  unsetenv("PRISMDRIFTER_THREADS");
  const ofx_test::HostImage source = HostPlate(frames->Plate(size, depth));
  ofx_test::Effect* instance = host.CreateInstance(
      ofx_name::kContextFilter, OfxRectD{0, 0, double(size.width), double(size.height)}, &source);
  if (!instance) {
    state.SkipWithError("the plug-in did not make an instance");
    return;
  }
  if (setting == BenchSetting::kGeneral) {
    // These parameters take percent and degrees as plain doubles, without the fixed-point shift
    // the module's rotation needs.
    instance->params.Find("scale")->value[0] = 110.0;
    instance->params.Find("rotation")->value[0] = 5.0;
  }
  ofx_test::HostImage output = ofx_test::MakeHostImage(OfxRectI{0, 0, size.width, size.height},
                                                       OfxDepth(depth), false, 0, 0);
  ofx_test::RenderRequest request;
  request.window = {0, 0, size.width, size.height};
  host.Render(instance, request, output);  // untimed: the first render starts the pool
  for (auto _ : state) {
    if (host.Render(instance, request, output) != ofx_status::kOk) {
      state.SkipWithError("render");
      return;
    }
  }
  // The 64-bit iteration count comes first, so the whole product is computed in 64 bits.
  state.SetItemsProcessed(state.iterations() * size.width * size.height);
}

}  // namespace

std::string OfxBenchName(BenchSetting setting, Depth depth, const FrameSize& size, int threads) {
  return SettingBenchName("OfxRender", setting, depth, size, threads);
}

void RegisterOfxRenders(FrameStore& frames, const FrameSize& size, int threads) {
  RegisterSettingRenders("OfxRender", RenderThroughPlugin, frames, size, threads);
}

// The separate kind keeps these names apart from OfxRender, which runs the same function at 8
// bits.
std::string OfxCpuBenchName(BenchSetting setting, const FrameSize& size, int threads) {
  return SettingBenchName("OfxCpu", setting, Depth::k8, size, threads);
}

void RegisterOfxCpuRenders(FrameStore& frames, const FrameSize& size) {
  for (BenchSetting setting : {BenchSetting::kDefault, BenchSetting::kGeneral}) {
    for (int threads : {1, 0}) {
      // MeasureProcessCPUTime adds up the CPU time of all threads in the process, so the workers'
      // share is counted too.
      benchmark::RegisterBenchmark(OfxCpuBenchName(setting, size, threads).c_str(),
                                   RenderThroughPlugin, &frames, setting, Depth::k8, size, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MeasureProcessCPUTime();
    }
  }
}
