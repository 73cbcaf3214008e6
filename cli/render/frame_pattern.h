// File names of a frame sequence: "%d" or "%0Nd" in a name stands for the
// frame number ("shot.%04d.exr" is shot.0007.exr at frame 7), "%%" for "%".
#pragma once

#include <string>

#include "host/effect_api.h"

namespace prismdrifter {

// Whether `path` holds a frame number pattern. Throws UsageError naming
// `option` for a "%" that starts none of the three forms.
bool HasFramePattern(const std::string& path, const std::string& option);

// Whether `path` holds %d or %0Nd, read as HasFramePattern reads it, but with
// no complaint about any other '%': a still's name is taken as typed.
bool NamesFrameNumber(const std::string& path);

// `path` with every pattern replaced by `frame`.
std::string PathOfFrame(const std::string& path, A_long frame);

}  // namespace prismdrifter
