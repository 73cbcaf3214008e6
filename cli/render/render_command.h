// `prismdrifter render`: one still, or a range of frames when the options ask
// for one.
#pragma once

#include <string>

#include "command_line/command_line.h"

namespace prismdrifter {

// The whole command; returns the exit code or throws UsageError/ModuleError.
int RunRender(const RenderOptions& options, const std::string& modulePath);

}  // namespace prismdrifter
