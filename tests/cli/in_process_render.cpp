/*
 * Builds a reduced layer from a test image by nearest-pixel sampling, then renders it through the
 * plug-in module loaded in this process. The render passes the full size and the scales in the
 * frame, but hands over pixels already reduced. Channels go from RGBA to alpha-first for the host
 * and back again for the returned image.
 */
#include "in_process_render.h"

#include <algorithm>
#include <cmath>

namespace cli_test {

using host_runtime::Depth;
using host_runtime::Frame;
using host_runtime::ParamValues;
using host_runtime::World;

// The render-resolution layer: render pixel (i, j) shows full-resolution pixel
// (min(width - 1, floor((i + 0.5) * den / num)), likewise j).
World Layer(const Image& input, PF_RationalScale sx, PF_RationalScale sy) {
  auto size = [](int full, PF_RationalScale s) {
    // Rounds to nearest, at least one pixel: 5 wide at 1/2 gives trunc(2.5 + 0.5) = 3.
    return std::max(1,
                    static_cast<int>(std::trunc(full * static_cast<double>(s.num) / s.den + 0.5)));
  };
  // The clamp matters when the size was rounded up: at 5 wide and 1/2, i = 2 gives floor(2.5 * 2)
  // = 5, held to 4.
  auto source = [](int i, int full, PF_RationalScale s) {
    return std::min(full - 1, static_cast<int>(std::floor((i + 0.5) * s.den / s.num)));
  };
  World layer(size(input.width, sx), size(input.height, sy), Depth::k8);
  for (A_long j = 0; j < layer.height(); ++j) {
    for (A_long i = 0; i < layer.width(); ++i) {
      int x = source(i, input.width, sx), y = source(j, input.height, sy);
      layer.Set(i, j, {input.At(x, y, 3), input.At(x, y, 0), input.At(x, y, 1), input.At(x, y, 2)});
    }
  }
  return layer;
}

Image RenderInProcess(const Image& input, PF_RationalScale sx, PF_RationalScale sy,
                      const std::function<void(ParamValues&)>& set) {
  host_runtime::Host host(PRISMDRIFTER_MODULE_PATH);
  PF_OutData out{};
  EXPECT_EQ(host.ParamsSetup(out), PF_Err_NONE);
  Frame frame;
  frame.fullWidth = input.width;
  frame.fullHeight = input.height;
  frame.downsampleX = sx;
  frame.downsampleY = sy;
  // The defaults are made from the frame, so its size and scales are filled in first.
  ParamValues values = host.DefaultValues(frame);
  set(values);
  World layer = Layer(input, sx, sy);
  host_runtime::SmartResult result = host.RenderSmart(
      frame, values, layer, PF_LRect{0, 0, layer.width(), layer.height()}, Depth::k8);
  EXPECT_EQ(result.renderErr, PF_Err_NONE);
  Image image{layer.width(), layer.height(), 4, OIIO::TypeDesc::UINT8, {}};
  // Without an output the image keeps the layer's size but has no samples.
  if (!result.output) return image;
  for (A_long y = 0; y < result.output->height(); ++y) {
    for (A_long x = 0; x < result.output->width(); ++x) {
      host_runtime::Argb p = result.output->Get(x, y);
      image.samples.insert(image.samples.end(), {p.red, p.green, p.blue, p.alpha});
    }
  }
  return image;
}

}  // namespace cli_test
