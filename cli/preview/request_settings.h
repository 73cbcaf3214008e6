// The settings a page request carries in its query: the parameters as
// `--set` texts, the depth, the proxy's downsampling and the frame.
#pragma once

#include <string>
#include <vector>

#include "preview/preview_render.h"
#include "preview/query_text.h"

namespace prismdrifter {

// Throws UsageError with the command's message for a malformed value:
//   set=NAME=VALUE (repeated), depth=8|16|32 (absent or empty: the input's),
//   proxy=D (1 to 64: the host's 1/D), frame=N.
PreviewSettings ReadRequestSettings(const std::vector<QueryValue>& query);

}  // namespace prismdrifter
