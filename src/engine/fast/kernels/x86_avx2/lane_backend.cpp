// The four-lane roads, in AVX2 registers: tap addresses formed in vectors,
// taps read by gathers or as whole words (8-bit quotients with FMA).
#include "engine/fast/kernels/x86_avx2/byte_quotients.h"
#include "engine/fast/kernels/x86_avx2/gathered_taps.h"

// After the folder's own steps, which it calls.
#include "engine/fast/kernels/x86_steps.h"

namespace lanes_x86_avx2 {
namespace {

struct Kernels : VectorAddressSteps<4> {
  static constexpr LaneRoadRow kRow = LaneRoadOfFolder("x86_avx2");
};

using Lanes = LaneKernels<Kernels>;

}  // namespace

extern constexpr LaneBackend kOneByOne = Lanes::Backend<false>("AVX2, taps one by one");
extern constexpr LaneBackend kGathered = Lanes::Backend<true>("AVX2, gathered");

}  // namespace lanes_x86_avx2
