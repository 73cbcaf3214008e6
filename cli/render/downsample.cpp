/*
 * Reduces a picture by picking pixels, without averaging: RenderSize sets the new width and
 * height, and SourceIndex names the one source pixel that each new pixel copies.
 */
#include "render/downsample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace prismdrifter {

A_long RenderSize(A_long full, PF_RationalScale scale) {
  double den = scale.den == 0 ? 1.0 : static_cast<double>(scale.den);
  double size = std::trunc(static_cast<double>(full) * scale.num / den + 0.5);
  return static_cast<A_long>(std::max(size, 1.0));
}

// Samples at the centre of the render pixel. At 1/2, a width of 5 becomes 3 and the pixels show 1,
// 3 and 4: the last works out as 5 and is held to full - 1.
A_long SourceIndex(A_long i, A_long full, PF_RationalScale scale) {
  double source = std::floor((i + 0.5) * static_cast<double>(scale.den) / scale.num);
  return static_cast<A_long>(std::min(source, static_cast<double>(full - 1)));
}

std::unique_ptr<host_runtime::World> ToRenderResolution(std::unique_ptr<host_runtime::World> full,
                                                        PF_RationalScale x, PF_RationalScale y) {
  if (x.num == static_cast<A_long>(x.den) && y.num == static_cast<A_long>(y.den)) return full;
  A_long width = RenderSize(full->width(), x);
  A_long height = RenderSize(full->height(), y);
  auto layer = std::make_unique<host_runtime::World>(width, height, full->depth());
  const size_t pixelBytes = static_cast<size_t>(host_runtime::PixelBytes(full->depth()));

  std::vector<A_long> columns(static_cast<size_t>(width));
  // The column choice is the same for every row, so it is worked out once.
  for (A_long i = 0; i < width; ++i) columns[i] = SourceIndex(i, full->width(), x);
  for (A_long j = 0; j < height; ++j) {
    const auto* from =
        static_cast<const unsigned char*>(full->Row(SourceIndex(j, full->height(), y)));
    auto* to = static_cast<unsigned char*>(layer->Row(j));
    for (A_long i = 0; i < width; ++i) {
      std::memcpy(to + i * pixelBytes, from + columns[i] * pixelBytes, pixelBytes);
    }
  }
  return layer;
}

}  // namespace prismdrifter
