// The eight-lane roads, in AVX-512 registers: tap addresses formed in
// vectors, taps read by gathers, as whole words or (at float) as whole
// pixels.
#include "engine/fast/kernels/x86_avx512/byte_quotients.h"
#include "engine/fast/kernels/x86_avx512/gathered_taps.h"

// After the folder's own steps, which it calls.
#include "engine/fast/kernels/x86_steps.h"

namespace lanes_x86_avx512 {
namespace {

struct Kernels : VectorAddressSteps<8> {
  static constexpr LaneRoadRow kRow = LaneRoadOfFolder("x86_avx512");
};

using Lanes = LaneKernels<Kernels>;

}  // namespace

extern constexpr LaneBackend kOneByOne = Lanes::Backend<false>("AVX-512, taps one by one");
extern constexpr LaneBackend kGathered = Lanes::Backend<true>("AVX-512, gathered");

}  // namespace lanes_x86_avx512
