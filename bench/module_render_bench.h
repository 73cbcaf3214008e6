// Benchmarks of whole renders at one frame size and thread count.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "bench_frames.h"
#include "frame_store.h"

enum class BenchSetting {
  kDefault,  // Distance 100, Direction 90, weights 100/0/-100, Mirror
  kGeneral,  // the same with Scale 110 % and Rotation 5 degrees
};

std::string DepthName(host_runtime::Depth depth);
std::string ModuleBenchName(BenchSetting setting, host_runtime::Depth depth, const FrameSize& size,
                            int threads);
// The copy-only callback through the host's iterate at `depth`.
std::string CopyBenchName(const FrameSize& size, int threads,
                          host_runtime::Depth depth = host_runtime::Depth::k8);
std::string OpenCvBenchName(BenchSetting setting, const FrameSize& size, int threads);

// The module's plain render and the copy-only callback at every depth.
void RegisterModuleRenders(FrameStore& frames, const FrameSize& size, int threads);
// Three cv::warpAffine calls and a merge; registers nothing without OpenCV.
void RegisterOpenCvPeers(FrameStore& frames, const FrameSize& size, int threads);
