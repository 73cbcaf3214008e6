// The per-pixel function that the host's iterate suite calls for every
// output pixel, one instance per pixel depth.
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
