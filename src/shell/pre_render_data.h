// What the smart pre-render hands to the smart render, through the host.
#pragma once

#include "host/effect_api.h"

struct PreRenderData {
  PF_LRect inputRect;  // the input pixels the host said it will deliver; zero if none
  A_long layerWidth;   // the layer at the render's downsampling, at least 1
  A_long layerHeight;
};

// The host calls this when it is done with the record; null is allowed.
void DeletePreRenderData(void* data);
