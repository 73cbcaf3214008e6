// The 27 hue mix coefficients: the hue rotation about the grey axis, one
// outer product of a rotated colour axis per split channel.
#pragma once

#include "engine/split_info.h"

// Fills hueMix and hueIdentity from the Hue Shift (16.16 fixed-point degrees).
void BuildHueMix(PF_Fixed hueShift, SplitInfo& info);
