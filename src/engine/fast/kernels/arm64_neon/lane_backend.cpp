// The four-lane road of arm64: the compiler's portable vectors of four
// doubles, each a pair of NEON registers; 8- and 16-bit taps read as whole
// words, their 8-bit quotients by 255 with NEON's fused multiply-add.
#include "engine/fast/kernels/arm64_neon/byte_quotients.h"
#include "engine/fast/kernels/lane_kernels.h"

namespace lanes_arm64_neon {
namespace {

struct Kernels : LaneByLaneSteps<4> {
  static constexpr LaneRoadRow kRow = LaneRoadOfFolder("arm64_neon");
};

using Lanes = LaneKernels<Kernels>;

}  // namespace

extern constexpr LaneBackend kOneByOne = Lanes::Backend<false>("NEON, four lanes");

}  // namespace lanes_arm64_neon
