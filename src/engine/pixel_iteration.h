// The engine's front door: fills the output world through the host's
// iterate suite of its depth, by the fast paths (see README.md).
#pragma once

#include "engine/split_info.h"

// Throws PF_Err_BAD_CALLBACK_PARAM when a needed suite is missing.
PF_Err IteratePixels(PF_InData* in_data, SplitInfo& info, PF_LayerDef* output);
