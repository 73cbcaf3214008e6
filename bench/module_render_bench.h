// Benchmarks of whole renders at one frame size and thread count.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_frames.h"
#include "frame_store.h"
#include "host_runtime/host.h"

enum class BenchSetting {
  kDefault,  // Distance 100, Direction 90, weights 100/0/-100, Mirror
  kGeneral,  // the same with Scale 110 % and Rotation 5 degrees
};

std::string DepthName(host_runtime::Depth depth);
// "KIND/Default|General/DEPTH/SIZE/threads:N", the name of a render of a setting.
std::string SettingBenchName(const char* kind, BenchSetting setting, host_runtime::Depth depth,
                             const FrameSize& size, int threads);
std::string ModuleBenchName(BenchSetting setting, host_runtime::Depth depth, const FrameSize& size,
                            int threads);
// The copy-only callback through the host's iterate at `depth`.
std::string CopyBenchName(const FrameSize& size, int threads,
                          host_runtime::Depth depth = host_runtime::Depth::k8);
std::string OpenCvBenchName(BenchSetting setting, const FrameSize& size, int threads);

// The module loaded and set up in a host of its own, with its values at
// their defaults for a frame of `size`; no host when the module would not
// set up (`state` then skips with an error).
struct BenchModule {
  std::unique_ptr<host_runtime::Host> host;
  host_runtime::Frame frame;
  host_runtime::ParamValues values;
};
BenchModule SetUpBenchModule(benchmark::State& state, const FrameSize& size);

// Times the module's plain render of `module.values` on `threads` threads
// from the plate of `size` at `depth`, after one untimed render (what the
// module and the pool start with), and counts Mpx/s.
void TimePlainRenders(benchmark::State& state, BenchModule& module, FrameStore& frames,
                      host_runtime::Depth depth, const FrameSize& size, int threads);

// A render of both settings at every depth, registered as
// SettingBenchName(kind, ...).
using SettingRender = void (*)(benchmark::State&, FrameStore*, BenchSetting, host_runtime::Depth,
                               FrameSize, int);
void RegisterSettingRenders(const char* kind, SettingRender render, FrameStore& frames,
                            const FrameSize& size, int threads);

// The module's plain render and the copy-only callback at every depth.
void RegisterModuleRenders(FrameStore& frames, const FrameSize& size, int threads);
// Three cv::warpAffine calls and a merge; registers nothing without OpenCV.
void RegisterOpenCvPeers(FrameStore& frames, const FrameSize& size, int threads);
