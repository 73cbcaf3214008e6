// A render through the OpenFX plug-in, loaded by a small OpenFX host as
// Natron or Resolve loads it, beside the module's own render of the same
// frame; registers nothing where the plug-in is not built.
#pragma once

#include <string>

#include "module_render_bench.h"

std::string OfxBenchName(BenchSetting setting, host_runtime::Depth depth, const FrameSize& size,
                         int threads);
void RegisterOfxRenders(FrameStore& frames, const FrameSize& size, int threads);

// The plug-in's render at 8 bits on one thread and on as many as pay (0),
// timed in the whole process's CPU as well: what every core costs.
std::string OfxCpuBenchName(BenchSetting setting, const FrameSize& size, int threads);
void RegisterOfxCpuRenders(FrameStore& frames, const FrameSize& size);
