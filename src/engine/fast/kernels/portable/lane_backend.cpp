// The two-lane road, every processor's: the compiler's portable vectors of
// two doubles, SSE2 registers on x86-64 and NEON ones on arm64. Its taps
// inside the readable area are located and read lane by lane.
#include "engine/fast/kernels/lane_kernels.h"

namespace lanes_portable {
namespace {

struct Kernels : LaneByLaneSteps<2> {
  static constexpr LaneRoadRow kRow = LaneRoadOfFolder("portable");
};

using Lanes = LaneKernels<Kernels>;

}  // namespace

template <class Pixel>
void FillShiftedRow(const IterationPlan& plan, int64_t firstX, int64_t y, int64_t count,
                    Pixel* pixels) {
  Lanes::FillShiftedRow<Pixel>(plan, firstX, y, count, pixels);
}

template void FillShiftedRow<PF_Pixel>(const IterationPlan&, int64_t, int64_t, int64_t, PF_Pixel*);
template void FillShiftedRow<PF_Pixel16>(const IterationPlan&, int64_t, int64_t, int64_t,
                                         PF_Pixel16*);
template void FillShiftedRow<PF_PixelFloat>(const IterationPlan&, int64_t, int64_t, int64_t,
                                            PF_PixelFloat*);

extern constexpr LaneBackend kOneByOne = Lanes::Backend<false>("two lanes");

}  // namespace lanes_portable

template void CompositePixel<UnroundedPixel>(const SplitInfo&, const ChannelSample (&)[3],
                                             UnroundedPixel&);
