// The reference per-pixel function: each output pixel computed the plain way,
// every tap tiled and bounds-tested, every colour sum gathered. It defines
// the output; the host is handed the row server (fast/rows/row_server.h),
// which gives every pixel these bits by shorter roads. One instance per depth.
#pragma once

#include "engine/split_info.h"

// refcon is the SplitInfo; x and y count from the output world's first pixel;
// `in` is not read; only `out` is written. Always returns 0.
template <class Pixel>
PF_Err FillFunc(void* refcon, A_long x, A_long y, Pixel* in, Pixel* out);

extern template PF_Err FillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
extern template PF_Err FillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*, PF_Pixel16*);
extern template PF_Err FillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                               PF_PixelFloat*);
