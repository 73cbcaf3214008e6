// How a rendered picture is made, the same for a still (each of its
// subimages) and for every frame of a sequence: the input's pictures or the
// test pattern at the chosen depth, the layer at the render's resolution with
// the host's frame, the module's render on the chosen path, and the
// description the output is written with.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "images/image_file.h"
#include "images/image_metadata.h"
#include "host_runtime/host.h"

namespace prismdrifter {

// Every subimage of the input file `path` at the chosen depth, within
// --max-pixels; without a path, the test pattern (8-bit unless --depth says),
// described as no file. With --working-colorspace each is read in float and
// converted to that space, then brought to --depth if given. Throws
// UsageError as ReadImages does, and for a conversion from an unknown space.
std::vector<SourceImage> ReadSources(const std::optional<std::string>& path,
                                     const RenderOptions& options);

// A full-resolution picture made ready for the module.
struct LayerToRender {
  host_runtime::Frame frame;                   // its size and downsampling; time 0
  std::unique_ptr<host_runtime::World> layer;  // at the render's resolution
};

LayerToRender PrepareLayer(std::unique_ptr<host_runtime::World> full, const RenderOptions& options);

// Renders `layer` (render resolution) with `values` on the chosen path and
// returns the output: on the plain path the whole layer's size (cropped to the
// region when one is given), on the smart path the result rectangle of the
// request (the region, or the whole layer). Throws UsageError for an empty
// result and ModuleError naming a non-zero code. Parameters with `keys` take
// their values at the frame's time.
std::unique_ptr<host_runtime::World> RenderLayer(host_runtime::Host& host, const host_runtime::Frame& frame,
                                            const host_runtime::ParamValues& values,
                                            host_runtime::World& layer, const RenderOptions& options,
                                            const host_runtime::ParamKeys& keys = {});

// The description of the render's output of `source` under `options`: the
// region's place in the data window (windows dropped at reduced resolution),
// the input's sample type unless --depth chose one.
FileDescription OutputDescription(const RenderOptions& options, const FileDescription& source);

}  // namespace prismdrifter
