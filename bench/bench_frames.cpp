/*
 * Computes a synthetic plate from pixel coordinates alone, so equal arguments always give an
 * identical frame without any image file.
 */
#include "bench_frames.h"

#include <algorithm>
#include <cstdint>

host_runtime::World PlateFrame(A_long width, A_long height, host_runtime::Depth depth) {
  using host_runtime::Depth;
  host_runtime::World world(width, height, depth);
  const double full = depth == Depth::k8 ? 255 : depth == Depth::k16 ? 32768 : 1.0;
  // At width 1920 the edge is 240 pixels, so x = 120 gets alpha 0.5.
  const double edge = std::max(1.0, width / 8.0);
  for (A_long y = 0; y < height; ++y) {
    for (A_long x = 0; x < width; ++x) {
      const uint32_t hash =
          (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
      // Four hash bits make grain of 0 to 15/255, about 0.059, which can push red and green past
      // 1.0 before the clamp.
      const double grain = ((hash >> 24) & 15) / 255.0;
      const double alpha = std::min(1.0, x / edge);
      const double red = std::min(1.0, x / double(width) + grain);
      const double green = std::min(1.0, y / double(height) + grain);
      const double blue = std::min(1.0, 0.5 * (1.0 - x / double(width)) + grain);
      // Whole values in the integer depths.
      auto level = [&](double v) { return depth == Depth::k32 ? v * full : double(int(v * full)); };
      world.Set(x, y, {level(alpha), level(red), level(green), level(blue)});
    }
  }
  return world;
}
