// The frei0r filter's update beside the module's render of the same frame;
// registers nothing where the filter is not built.
#pragma once

#include <string>

#include "module_render_bench.h"

std::string Frei0rBenchName(BenchSetting setting, const FrameSize& size, int threads);
void RegisterFrei0rUpdates(FrameStore& frames, const FrameSize& size, int threads);
