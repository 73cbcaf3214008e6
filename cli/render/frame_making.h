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
#include "host_runtime/host.h"
#include "images/image_file.h"
#include "images/image_metadata.h"
#include "render/layer_render.h"

namespace prismdrifter {

// Every subimage of the input file `path` at the chosen depth, within
// --max-pixels; without a path, the test pattern (8-bit unless --depth says),
// described as no file. With --working-colorspace each is read in float and
// converted to that space, then brought to --depth if given. Throws
// UsageError as ReadImages does, and for a conversion from an unknown space.
std::vector<SourceImage> ReadSources(const std::optional<std::string>& path,
                                     const RenderOptions& options);

// The description of the render's output of `source` under `options`: the
// region's place in the data window (windows dropped at reduced resolution),
// the input's sample type unless --depth chose one.
FileDescription OutputDescription(const RenderOptions& options, const FileDescription& source);

}  // namespace prismdrifter
