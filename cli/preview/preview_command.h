// `prismdrifter preview`: serves a page on 127.0.0.1 where every parameter of
// the effect is a control and the picture follows each change, until Ctrl-C.
#pragma once

#include <string>

#include "command_line/command_line.h"

namespace prismdrifter {

// Returns only when the server cannot start (Ctrl-C ends the process through
// the interruption handler, which removes any temporary file). Throws
// UsageError for a bad input or a port it cannot listen on.
int RunPreview(const PreviewOptions& options, const std::string& modulePath);

}  // namespace prismdrifter
