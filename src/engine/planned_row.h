// A run of output pixels along one row, filled at once: the same bits as
// the planned per-pixel function gives each of them.
#pragma once

#include <cstdint>

#include "engine/iteration_plan.h"

// Output pixels (firstX + i, y) in render pixels, i in [0, count), into
// pixels[i].
template <class Pixel>
void FillPlannedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                    Pixel* pixels);

extern template void FillPlannedRow<PF_Pixel>(const IterationPlan&, int64_t, int64_t, int64_t,
                                              PF_Pixel*);
extern template void FillPlannedRow<PF_Pixel16>(const IterationPlan&, int64_t, int64_t, int64_t,
                                                PF_Pixel16*);
extern template void FillPlannedRow<PF_PixelFloat>(const IterationPlan&, int64_t, int64_t,
                                                   int64_t, PF_PixelFloat*);
