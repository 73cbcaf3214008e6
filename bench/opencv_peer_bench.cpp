// The peer the speed goals are set against: what a user would do instead
// with OpenCV, three cv::warpAffine calls (one per channel map, bilinear,
// mirrored border) and a merge of one component from each into one picture.
#include <string>

#include "module_render_bench.h"

std::string OpenCvBenchName(BenchSetting setting, const FrameSize& size, int threads) {
  return std::string("OpenCV3Warps/") +
         (setting == BenchSetting::kDefault ? "Default" : "General") + "/8/" + size.name +
         "/threads:" + std::to_string(threads);
}

#if PRISMDRIFTER_WITH_OPENCV

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "split_settings.h"

namespace {

// OpenCV's inverse map takes pixel centres at whole coordinates; ours at
// halves: sx + 0.5 = m00 (x + 0.5) + m01 (y + 0.5) + tx.
cv::Mat InverseMatrix(const ChannelMap& m) {
  return (cv::Mat_<double>(2, 3) << m.m00, m.m01, m.tx + 0.5 * m.m00 + 0.5 * m.m01 - 0.5, m.m10,
          m.m11, m.ty + 0.5 * m.m10 + 0.5 * m.m11 - 0.5);
}

void ThreeWarpsAndMerge(benchmark::State& state, FrameStore* frames, BenchSetting setting,
                        FrameSize size, int threads) {
  const host_runtime::World& frame = frames->Plate(size, host_runtime::Depth::k8);
  const PF_LayerDef& def = *frame.def();
  const cv::Mat source(def.height, def.width, CV_8UC4, def.data, static_cast<size_t>(def.rowbytes));
  SplitSettings settings = DefaultSettings();
  if (setting == BenchSetting::kGeneral) {
    settings.scale = 110.0;
    settings.rotation = 5 << 16;
  }
  const SplitInfo info = PlanFor(settings, def);
  cv::Mat warped[3];
  cv::Mat merged(def.height, def.width, CV_8UC4);
  // Pixels are alpha, red, green, blue: red from the first warp, green from
  // the second, blue from the third, alpha from the unmoved one.
  const int fromTo[] = {4 + 0, 0, 0 + 1, 1, 4 + 2, 2, 8 + 3, 3};
  auto warpAndMerge = [&] {
    for (int k = 0; k < 3; ++k) {
      cv::warpAffine(source, warped[k], InverseMatrix(info.channel[k]), source.size(),
                     cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);
    }
    cv::mixChannels(warped, 3, &merged, 1, fromTo, 4);
  };
  const int previousThreads = cv::getNumThreads();
  cv::setNumThreads(threads);
  warpAndMerge();  // untimed: the three warped pictures are allocated here
  for (auto _ : state) warpAndMerge();
  cv::setNumThreads(previousThreads);
  const double pixels = double(size.width) * size.height * double(state.iterations());
  state.counters["Mpx/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

void RegisterOpenCvPeers(FrameStore& frames, const FrameSize& size, int threads) {
  for (BenchSetting setting : {BenchSetting::kDefault, BenchSetting::kGeneral}) {
    benchmark::RegisterBenchmark(OpenCvBenchName(setting, size, threads).c_str(),
                                 ThreeWarpsAndMerge, &frames, setting, size, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

#else

void RegisterOpenCvPeers(FrameStore&, const FrameSize&, int) {}

#endif
