/*
 * Supplies the two ends of a render: ReadSources gives the pictures that go in, from a file or the
 * test pattern, and OutputDescription derives what is written with the result from the source's
 * own description.
 */
#include "render/frame_making.h"

#include <algorithm>

#include "common/errors.h"
#include "images/test_pattern.h"
#include "images/working_space.h"

namespace prismdrifter {
namespace {

using host_runtime::Depth;
using host_runtime::World;

// The depth --depth chose; none: each input's own.
std::optional<Depth> ChosenDepth(const RenderOptions& options) {
  if (!options.depth) return std::nullopt;
  return static_cast<Depth>(*options.depth);
}

}  // namespace

std::vector<SourceImage> ReadSources(const std::optional<std::string>& path,
                                     const RenderOptions& options) {
  const std::optional<Depth> depth = ChosenDepth(options);
  // A working space is reached in float; the render's depth, if chosen, after.
  const bool toWorkingSpace = options.colour.working.has_value();
  // With a working space set, the chosen depth is held back here and given to ToWorkingSpace
  // below, so the conversion starts from float values and not from ones already reduced to 8 bits,
  // say.
  const std::optional<Depth> readDepth = toWorkingSpace ? std::optional(Depth::k32) : depth;
  std::vector<SourceImage> sources;
  if (path) {
    sources = ReadImages(*path, readDepth, options.maxPixels);
  } else {
    sources.push_back(SourceImage{MakeTestPattern(readDepth.value_or(Depth::k8)), {}, nullptr});
  }
  if (!toWorkingSpace) return sources;
  for (SourceImage& source : sources) {
    const ColourPlan plan = PlanColour(options.colour, source.description.formatName,
                                       source.description.colourSpace, "", !path);
    ToWorkingSpace(source, plan, depth);
  }
  return sources;
}

FileDescription OutputDescription(const RenderOptions& options, const FileDescription& source) {
  auto reduces = [](const PF_RationalScale& scale) {
    // Both terms are widened to a signed 64-bit type, which avoids comparing signed with unsigned.
    return static_cast<long long>(scale.num) != static_cast<long long>(scale.den);
  };
  const bool downsampled = reduces(options.downsampleX) || reduces(options.downsampleY);
  const PF_LRect region = options.region.value_or(PF_LRect{});
  // A region starting at -10 is described as starting at 0, matching the crop on the plain path.
  return DescribeOutput(source, std::max(region.left, 0), std::max(region.top, 0), downsampled,
                        options.depth.has_value());
}

}  // namespace prismdrifter
