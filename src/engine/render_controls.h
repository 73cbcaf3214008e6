// The control values of one render, in the units the host hands them, with
// the render's downsampling: all the engine needs from the host's parameters
// to build its plan. The shell reads them out of the host's array.
#pragma once

#include "host/effect_api.h"

struct RenderControls {
  PF_Fixed anchorX;  // 16.16 render pixels
  PF_Fixed anchorY;
  double distance;     // full-resolution pixels
  PF_Fixed direction;  // 16.16 degrees
  double scale;        // percent
  PF_Fixed rotation;   // 16.16 degrees
  double weights[3];   // percent: red, green, blue
  PF_Fixed hueShift;   // 16.16 degrees
  A_long blendMethod;  // popup item (engine/modes.h)
  A_long tiling;       // popup item (engine/modes.h)
  PF_RationalScale downsampleX;
  PF_RationalScale downsampleY;
};
