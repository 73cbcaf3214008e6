// Frames for the benchmarks: a plate-like picture, the same at every depth.
#pragma once

#include "host_runtime/world.h"

// Smooth colour ramps with fine grain, opaque but for a soft matte edge
// (alpha falling to 0) along the left eighth of the frame.
host_runtime::World PlateFrame(A_long width, A_long height, host_runtime::Depth depth);

struct FrameSize {
  A_long width;
  A_long height;
  const char* name;
};

inline constexpr FrameSize kFrameSizes[] = {{1920, 1080, "1920x1080"}, {3840, 2160, "3840x2160"}};
