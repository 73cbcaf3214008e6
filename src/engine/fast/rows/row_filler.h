// The row filler: a stretch of output pixels along one row, or a block of
// rows tile by tile, filled at once for the row server, with the same bits
// as the planned per-pixel function (and so FillFunc) gives each of them.
#pragma once

#include <cstdint>

#include "engine/channel_sample.h"
#include "engine/fast/iteration_plan.h"

// Pixels a row is sampled in at once.
constexpr int64_t kPlannedRun = 64;
using PlannedRunSamples = ChannelSample[kPlannedRun][3];

// Output rows filled together in tiles: `columns` columns of each of `rows`
// rows, then the next columns. One row's pixels are computed as they are
// alone, so the order changes no bit.
struct TileShape {
  int64_t rows;     // 1: one row after another
  int64_t columns;  // of a tile, at least 1
};

// The most rows a tile spans.
constexpr int64_t kTileRows = 16;

// How rows of `width` pixels of `pixelBytes` bytes are best filled: in
// tiles where one output row's taps read more of the source than the
// first-level data cache keeps, so that a tile's next rows find the source
// lines its first row read; else one row after another ({1, width}).
TileShape TileShapeOf(const IterationPlan& plan, int64_t pixelBytes, int64_t width);

// Output pixels (firstX + i, y + r) in render pixels, i in [0, count), r in
// [0, tiles.rows), into pixels[r * count + i], tile by tile.
template <class Pixel>
void FillPlannedTiles(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                      TileShape tiles, Pixel* pixels);

extern template void FillPlannedTiles<PF_Pixel>(const IterationPlan&, int64_t, int64_t, int64_t,
                                                TileShape, PF_Pixel*);
extern template void FillPlannedTiles<PF_Pixel16>(const IterationPlan&, int64_t, int64_t, int64_t,
                                                  TileShape, PF_Pixel16*);
extern template void FillPlannedTiles<PF_PixelFloat>(const IterationPlan&, int64_t, int64_t,
                                                     int64_t, TileShape, PF_PixelFloat*);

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
