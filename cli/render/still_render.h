// `prismdrifter render` of one still: the input (or test pattern, or standard
// input) through the module to an output file (or standard output), every
// subimage of the input as a subimage of the output.
#pragma once

#include <string>

#include "command_line/command_line.h"

namespace prismdrifter {

// Returns the exit code or throws UsageError/ModuleError.
int RunStill(const RenderOptions& options, const std::string& modulePath);

}  // namespace prismdrifter
