// The row filler: a stretch of output pixels along one row, filled at once
// for the row server, with the same bits as the planned per-pixel function
// (and so FillFunc) gives each of them.
#pragma once

#include <cstdint>

#include "engine/channel_sample.h"
#include "engine/fast/iteration_plan.h"

// Pixels a row is sampled in at once.
constexpr int64_t kPlannedRun = 64;
using PlannedRunSamples = ChannelSample[kPlannedRun][3];

// Output pixels (firstX + i, y) in render pixels, i in [0, count), into
// pixels[i].
template <class Pixel>
void FillPlannedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                    Pixel* pixels);

extern template void FillPlannedRow<PF_Pixel>(const IterationPlan&, int64_t, int64_t, int64_t,
                                              PF_Pixel*);
extern template void FillPlannedRow<PF_Pixel16>(const IterationPlan&, int64_t, int64_t, int64_t,
                                                PF_Pixel16*);
extern template void FillPlannedRow<PF_PixelFloat>(const IterationPlan&, int64_t, int64_t, int64_t,
                                                   PF_PixelFloat*);

// Channel k's samples (not a copy) of output pixels (firstX + i, y), i in
// [0, count), count at most kPlannedRun, into samples[i][k]: the sums the
// row filler composites.
template <class Pixel>
void SamplePlannedRun(const IterationPlan& plan, int k, int64_t firstX, int64_t y, int64_t count,
                      PlannedRunSamples& samples);

extern template void SamplePlannedRun<PF_Pixel>(const IterationPlan&, int, int64_t, int64_t,
                                                int64_t, PlannedRunSamples&);
extern template void SamplePlannedRun<PF_Pixel16>(const IterationPlan&, int, int64_t, int64_t,
                                                  int64_t, PlannedRunSamples&);
extern template void SamplePlannedRun<PF_PixelFloat>(const IterationPlan&, int, int64_t, int64_t,
                                                     int64_t, PlannedRunSamples&);
