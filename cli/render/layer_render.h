// A full-resolution picture made ready for the module and rendered through
// it on the chosen path: what the command and the Python module share, with
// no image library.
#pragma once

#include <memory>

#include "command_line/command_line.h"
#include "host_runtime/host.h"

namespace prismdrifter {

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
std::unique_ptr<host_runtime::World> RenderLayer(host_runtime::Host& host,
                                                 const host_runtime::Frame& frame,
                                                 const host_runtime::ParamValues& values,
                                                 host_runtime::World& layer,
                                                 const RenderOptions& options,
                                                 const host_runtime::ParamKeys& keys = {});

}  // namespace prismdrifter
