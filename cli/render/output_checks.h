// What the user can get wrong about an output file's format, checked the same
// way for a still and for a sequence before any work is done.
#pragma once

#include <string>

#include "images/write_settings.h"

namespace prismdrifter {

// Refuses an output whose extension names no format this command writes, or
// whose --compression and --quality that format does not take. Throws
// UsageError.
void CheckOutputFormat(const std::string& target, const WriteSettings& settings);

}  // namespace prismdrifter
