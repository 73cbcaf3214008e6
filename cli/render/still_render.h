// `prismdrifter render`: input (or test pattern) through the module on the
// plain or smart path to an output file.
#pragma once

#include <memory>
#include <string>

#include "command_line/command_line.h"
#include "images/image_metadata.h"
#include "standin/host.h"

namespace prismdrifter {

// Renders `layer` (render resolution) with `values` on the chosen path and
// returns the output: on the plain path the whole layer's size (cropped to the
// region when one is given), on the smart path the result rectangle of the
// request (the region, or the whole layer). Throws UsageError for an empty
// result and ModuleError naming a non-zero code. Parameters with `keys` take
// their values at the frame's time.
std::unique_ptr<standin::World> RenderLayer(standin::Host& host, const standin::Frame& frame,
                                            const standin::ParamValues& values,
                                            standin::World& layer, const RenderOptions& options,
                                            const standin::ParamKeys& keys = {});

// The description of the render's output of `source` under `options`: the
// region's place in the data window (windows dropped at reduced resolution),
// the input's sample type unless --depth chose one.
FileDescription OutputDescription(const RenderOptions& options, const FileDescription& source);

// The whole command; returns the exit code or throws UsageError/ModuleError.
int RunRender(const RenderOptions& options, const std::string& modulePath);

}  // namespace prismdrifter
