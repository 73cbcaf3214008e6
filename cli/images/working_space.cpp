/*
 * Brings a picture's float world, and its light world when there is one, into the working colour
 * space in place, one row at a time. Only then are the worlds replaced by copies at the render
 * depth, so the colour transform works on float samples and the reduction to fewer bits comes
 * last.
 */
#include "images/working_space.h"

#include <vector>

#include "images/depth_conversion.h"

namespace prismdrifter {
namespace {

using host_runtime::Argb;
using host_runtime::Depth;
using host_runtime::World;

// Straight colour, row by row: the file's alpha was divided out on reading.
void ConvertWorld(World& world, const OIIO::ColorProcessor& transform) {
  const A_long width = world.width();
  // One row's buffer serves the whole picture: pixel x owns indices 3x to 3x + 2, so x = 2 uses 6,
  // 7 and 8.
  std::vector<float> rgb(static_cast<size_t>(width) * 3);
  for (A_long y = 0; y < world.height(); ++y) {
    for (A_long x = 0; x < width; ++x) {
      const Argb pixel = world.Get(x, y);
      float* at = &rgb[static_cast<size_t>(x) * 3];
      at[0] = static_cast<float>(pixel.red);  // float worlds hold floats: exact
      at[1] = static_cast<float>(pixel.green);
      at[2] = static_cast<float>(pixel.blue);
    }
    ConvertRgbRows(transform, rgb.data(), width, 1);
    for (A_long x = 0; x < width; ++x) {
      const float* at = &rgb[static_cast<size_t>(x) * 3];
      // The buffer has no alpha, so it is read back from the pixel about to be overwritten.
      world.Set(x, y, Argb{world.Get(x, y).alpha, at[0], at[1], at[2]});
    }
  }
}

std::unique_ptr<World> AtRenderDepth(const World& floats, Depth depth) {
  auto world = std::make_unique<World>(floats.width(), floats.height(), depth);
  for (A_long y = 0; y < floats.height(); ++y) {
    for (A_long x = 0; x < floats.width(); ++x) {
      const Argb p = floats.Get(x, y);
      world->Set(x, y,
                 Argb{AtDepth(p.alpha, depth), AtDepth(p.red, depth), AtDepth(p.green, depth),
                      AtDepth(p.blue, depth)});
    }
  }
  return world;
}

}  // namespace

void ToWorkingSpace(SourceImage& source, const ColourPlan& plan, std::optional<Depth> depth) {
  if (plan.ConvertsIn()) {
    const OIIO::ColorProcessorHandle transform = ColourTransform(plan.input, plan.working);
    ConvertWorld(*source.world, *transform);
    if (source.light) ConvertWorld(*source.light, *transform);
  }
  // With no depth or k32 the float worlds stay; otherwise both are replaced, so keep no reference
  // to them across this call.
  if (depth && *depth != Depth::k32) {
    source.world = AtRenderDepth(*source.world, *depth);
    if (source.light) source.light = AtRenderDepth(*source.light, *depth);
  }
}

}  // namespace prismdrifter
