// The layer at the render's resolution, as the host hands it to the effect
// when it renders downsampled.
#pragma once

#include <memory>

#include "host/effect_api.h"
#include "host_runtime/world.h"

namespace prismdrifter {

// max(1, trunc(full * num / den + 0.5)), in double arithmetic.
A_long RenderSize(A_long full, PF_RationalScale scale);

// The full-resolution pixel that render pixel i shows:
// min(full - 1, floor((i + 0.5) * den / num)).
A_long SourceIndex(A_long i, A_long full, PF_RationalScale scale);

// The render-resolution layer of `full`; at 1/1 on both axes, `full` itself.
std::unique_ptr<host_runtime::World> ToRenderResolution(std::unique_ptr<host_runtime::World> full,
                                                        PF_RationalScale x, PF_RationalScale y);

}  // namespace prismdrifter
