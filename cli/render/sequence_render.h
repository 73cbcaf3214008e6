// `prismdrifter render --frames ...`: a range of frames through one loaded
// module, reading, rendering and writing different frames at once.
#pragma once

#include <string>

#include "command_line/command_line.h"

namespace prismdrifter {

// Whether the options ask for a frame range, keys, a parameter file or resuming.
bool UsesSequence(const RenderOptions& options);

// Renders every frame of the range (those whose output exists left out with
// --skip-existing). The first frame that fails stops the run; the error names
// it, frames before it are written whole and nothing of it or after it is.
// Returns the exit code or throws UsageError/ModuleError.
int RunSequence(const RenderOptions& options, const std::string& modulePath);

}  // namespace prismdrifter
