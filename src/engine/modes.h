// The Blend Method and Tiling modes as the engine reads them. The values are
// the popups' item numbers (1-based, as the host gives them), so a popup's
// value is used as it comes; the shell's parameter table checks that.
#pragma once

#include "host/effect_api.h"

enum BlendMethod : A_long { kBlendAdd = 1, kBlendNegativeAdd = 2 };

// Any other value acts as Off.
enum Tiling : A_long { kTilingOff = 1, kTilingRepeat = 2, kTilingMirror = 3, kTilingSlide = 4 };
