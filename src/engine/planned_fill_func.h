// The per-pixel function IteratePixels hands the host: FillFunc's result,
// bit for bit, by shorter roads where the plan allows them.
#pragma once

#include "engine/iteration_plan.h"

// refcon is an IterationPlan; otherwise as FillFunc.
template <class Pixel>
PF_Err PlannedFillFunc(void* refcon, A_long x, A_long y, Pixel* in, Pixel* out);

extern template PF_Err PlannedFillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
extern template PF_Err PlannedFillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*,
                                                    PF_Pixel16*);
extern template PF_Err PlannedFillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                                       PF_PixelFloat*);

// Every channel a whole shift or a copy, no hue mix (IterationPlan::onlyShifts).
template <class Pixel>
PF_Err ShiftedFillFunc(void* refcon, A_long x, A_long y, Pixel* in, Pixel* out);

extern template PF_Err ShiftedFillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
extern template PF_Err ShiftedFillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*,
                                                    PF_Pixel16*);
extern template PF_Err ShiftedFillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                                       PF_PixelFloat*);

// The function for the plan: ShiftedFillFunc where it applies.
template <class Pixel>
using PixelFunction = PF_Err (*)(void*, A_long, A_long, Pixel*, Pixel*);
template <class Pixel>
PixelFunction<Pixel> PlannedFunctionFor(const IterationPlan& plan) {
  return plan.onlyShifts ? ShiftedFillFunc<Pixel> : PlannedFillFunc<Pixel>;
}
