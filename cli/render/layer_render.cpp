/*
 * Takes a full-resolution picture through the module in two steps: PrepareLayer records its size
 * and reduces it, then RenderLayer runs one of two paths on the reduced layer. The plain path
 * renders the whole layer and crops afterwards, while the smart path hands the region to the host
 * as its request. Both throw when the module reports an error or nothing is left to render.
 */
#include "render/layer_render.h"

#include <algorithm>
#include <cstring>

#include "common/errors.h"
#include "module/module_setup.h"
#include "render/downsample.h"

namespace prismdrifter {
namespace {

using host_runtime::Depth;
using host_runtime::World;

std::string RectText(const PF_LRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// Reads options.region without a check, so callers must make sure that one was given.
[[noreturn]] void NothingToRender(const RenderOptions& options, const World& layer) {
  std::string size = std::to_string(layer.width()) + "x" + std::to_string(layer.height());
  throw UsageError("nothing to render: --region " + RectText(*options.region) +
                   " lies outside the " + size + " render-resolution layer (0,0," +
                   std::to_string(layer.width()) + "," + std::to_string(layer.height()) + ")");
}

// `r` must be non-empty and lie within the image; right and bottom are exclusive. {10,20,110,70}
// gives a 100x50 picture whose first row comes from image row 20, starting 10 pixels in.
std::unique_ptr<World> Crop(const World& image, const PF_LRect& r) {
  auto cropped = std::make_unique<World>(r.right - r.left, r.bottom - r.top, image.depth());
  const size_t pixelBytes = static_cast<size_t>(host_runtime::PixelBytes(image.depth()));
  for (A_long y = r.top; y < r.bottom; ++y) {
    const auto* from = static_cast<const unsigned char*>(image.Row(y)) + r.left * pixelBytes;
    std::memcpy(cropped->Row(y - r.top), from, cropped->width() * pixelBytes);
  }
  return cropped;
}

std::unique_ptr<World> RenderPlain(host_runtime::Host& host, const host_runtime::Frame& frame,
                                   const host_runtime::ParamValues& values, World& layer,
                                   const RenderOptions& options,
                                   const host_runtime::ParamKeys& keys) {
  PF_LRect wanted{0, 0, layer.width(), layer.height()};
  if (options.region) {
    const PF_LRect& r = *options.region;
    // On a 100x80 layer, {-10,20,50,200} is cut to {0,20,50,80}. A region wholly to the right,
    // from 120 to 150, becomes left 120 and right 100, which the next test catches before the
    // module is called.
    wanted = PF_LRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, layer.width()),
                      std::min(r.bottom, layer.height())};
    if (wanted.right <= wanted.left || wanted.bottom <= wanted.top) NothingToRender(options, layer);
  }
  auto output = std::make_unique<World>(layer.width(), layer.height(), layer.depth());
  PF_Err err = host.RenderPlain(frame, values, layer, *output, keys);
  if (err != PF_Err_NONE) {
    throw ModuleError("the module returned error code " + DescribeCode(err) +
                      " for render (command 11)");
  }
  if (options.region) return Crop(*output, wanted);
  return output;
}

std::unique_ptr<World> RenderSmart(host_runtime::Host& host, const host_runtime::Frame& frame,
                                   const host_runtime::ParamValues& values, World& layer,
                                   const RenderOptions& options,
                                   const host_runtime::ParamKeys& keys) {
  // The region goes to the host as given, not cut to the layer as on the plain path.
  PF_LRect request = options.region.value_or(PF_LRect{0, 0, layer.width(), layer.height()});
  host_runtime::SmartResult result =
      host.RenderSmart(frame, values, layer, request, layer.depth(), keys);
  // The order of the tests matters: a failed pre-render is reported as such before an absent
  // render is taken for an empty result, and the render's own code is looked at only once a render
  // took place.
  if (result.preRenderErr != PF_Err_NONE) {
    throw ModuleError("the module returned error code " + DescribeCode(result.preRenderErr) +
                      " for smart pre-render (command 23)");
  }
  if (!result.rendered) {
    if (options.region) NothingToRender(options, layer);
    throw UsageError("nothing to render: the module reported an empty result rectangle " +
                     RectText(result.preRender.result_rect));
  }
  if (result.renderErr != PF_Err_NONE) {
    throw ModuleError("the module returned error code " + DescribeCode(result.renderErr) +
                      " for smart render (command 24)");
  }
  // The output is a member of a local, so it has to be moved out explicitly; a unique_ptr cannot
  // be copied.
  return std::move(result.output);
}

}  // namespace

LayerToRender PrepareLayer(std::unique_ptr<World> full, const RenderOptions& options) {
  LayerToRender prepared;
  // The size must be read before `full` is moved into ToRenderResolution, which leaves the pointer
  // null.
  prepared.frame.fullWidth = full->width();
  prepared.frame.fullHeight = full->height();
  prepared.frame.downsampleX = options.downsampleX;
  prepared.frame.downsampleY = options.downsampleY;
  prepared.layer = ToRenderResolution(std::move(full), options.downsampleX, options.downsampleY);
  return prepared;
}

std::unique_ptr<World> RenderLayer(host_runtime::Host& host, const host_runtime::Frame& frame,
                                   const host_runtime::ParamValues& values, World& layer,
                                   const RenderOptions& options,
                                   const host_runtime::ParamKeys& keys) {
  // Any path other than kPlain is rendered as smart.
  if (options.path == RenderPath::kPlain)
    return RenderPlain(host, frame, values, layer, options, keys);
  return RenderSmart(host, frame, values, layer, options, keys);
}

}  // namespace prismdrifter
