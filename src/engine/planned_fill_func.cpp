/*
 * Turns the host's per-pixel call into one pixel of the plan: the position is moved by the plan's
 * output origin, then PlannedPixel or ShiftedPixel writes the result.
 */
#include "engine/planned_fill_func.h"

#include <cstdint>

#include "engine/planned_pixel.h"

template <class Pixel>
PF_Err PlannedFillFunc(void* refcon, A_long x, A_long y, Pixel* /*in*/, Pixel* out) {
  // Without a plan the pixel is left unwritten and the call still reports success.
  if (!refcon) return PF_Err_NONE;
  // The cast is unchecked: refcon must be the plan itself, not a RowServer such as IterateRows
  // passes.
  const IterationPlan& plan = *static_cast<const IterationPlan*>(refcon);
  // Widened as in FillFunc.
  PlannedPixel(plan, int64_t{x} + plan.info->outputOrigin.x, int64_t{y} + plan.info->outputOrigin.y,
               *out);
  return PF_Err_NONE;
}

// Does not test onlyShifts itself; PlannedFunctionFor picks it only when that is set.
template <class Pixel>
PF_Err ShiftedFillFunc(void* refcon, A_long x, A_long y, Pixel* /*in*/, Pixel* out) {
  if (!refcon) return PF_Err_NONE;
  const IterationPlan& plan = *static_cast<const IterationPlan*>(refcon);
  ShiftedPixel(plan, int64_t{x} + plan.info->outputOrigin.x, int64_t{y} + plan.info->outputOrigin.y,
               *out);
  return PF_Err_NONE;
}

// The bodies are visible only here, so each depth the header declares extern must be instantiated
// here to link.
template PF_Err ShiftedFillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
template PF_Err ShiftedFillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*, PF_Pixel16*);
template PF_Err ShiftedFillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                               PF_PixelFloat*);

template PF_Err PlannedFillFunc<PF_Pixel>(void*, A_long, A_long, PF_Pixel*, PF_Pixel*);
template PF_Err PlannedFillFunc<PF_Pixel16>(void*, A_long, A_long, PF_Pixel16*, PF_Pixel16*);
template PF_Err PlannedFillFunc<PF_PixelFloat>(void*, A_long, A_long, PF_PixelFloat*,
                                               PF_PixelFloat*);
