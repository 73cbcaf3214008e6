#pragma once

#include "frame_store.h"
#include "module_render_bench.h"

// Plain and planned per-pixel functions, 1920 x 1080, one thread.
void RegisterPerPixelCalls(FrameStore& frames);
