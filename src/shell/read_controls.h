// Reads the control values of a render out of the host's parameter array.
#pragma once

#include "engine/render_controls.h"
#include "host/effect_api.h"

// params[i] for every index of shell/param_table.h but the input layer must
// be valid; only in_data's downsample_x and downsample_y are read.
RenderControls ReadRenderControls(const PF_InData* in_data, PF_ParamDef* const* params);
