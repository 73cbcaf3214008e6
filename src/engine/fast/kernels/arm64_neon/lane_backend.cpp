// The four-lane road of arm64: the compiler's portable vectors of four
// doubles, each a pair of NEON registers; 8- and 16-bit taps read as whole
// words, their 8-bit quotients by 255 with NEON's fused multiply-add.
#include "engine/fast/kernels/arm64_neon/byte_quotients.h"
#include "engine/fast/kernels/lane_kernels.h"

namespace lanes_arm64_neon {
namespace {

struct Kernels {
  static constexpr LaneRoadRow kRow = LaneRoadOfFolder("arm64_neon");
  using Doubles = LaneVectors<4>::Doubles;

  __attribute__((always_inline)) static bool AllLanesInside(const AffineRow& row, const Doubles& sx,
                                                            const Doubles& sy) {
    return ::AllLanesInside<4>(row, sx, sy);
  }

  template <class Pixel>
  __attribute__((always_inline)) static void LocateTaps(const Doubles& sx, const Doubles& sy,
                                                        const DirectSource& direct,
                                                        LaneTaps<4, Pixel>& taps) {
    LocateDirectTaps<4>(sx, sy, direct, taps);
  }
};

using Lanes = LaneKernels<Kernels>;

}  // namespace

extern constexpr LaneBackend kOneByOne = Lanes::Backend<false>("NEON, four lanes");

}  // namespace lanes_arm64_neon
