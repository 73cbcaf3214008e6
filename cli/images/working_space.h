// A picture read from a file brought into the space the effect works in.
#pragma once

#include <optional>

#include "images/colour_spaces.h"
#include "images/image_file.h"

namespace prismdrifter {

// `source` read at 32 bits: its colour (and its light's) converted from the
// plan's input space to its working space, alpha as it is, then brought to
// `depth` when one is chosen (float otherwise, so nothing is rounded to 8 or
// 16 bits between the file and the render).
void ToWorkingSpace(SourceImage& source, const ColourPlan& plan,
                    std::optional<host_runtime::Depth> depth);

}  // namespace prismdrifter
