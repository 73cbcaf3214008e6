// The four-lane roads, in AVX2 registers: tap addresses formed in vectors,
// taps read by gathers or as whole words (8-bit quotients with FMA), and a
// group's tiled taps located in vectors.
#include "engine/fast/kernels/lane_kernels.h"
#include "engine/fast/kernels/x86_avx2/byte_quotients.h"
#include "engine/fast/kernels/x86_avx2/gathered_taps.h"
#include "engine/fast/kernels/x86_avx2/tiled_taps.h"

namespace lanes_x86_avx2 {
namespace {

struct Kernels {
  static constexpr LaneRoadRow kRow = LaneRoadOfFolder("x86_avx2");
  using Doubles = LaneVectors<4>::Doubles;

  __attribute__((always_inline)) static bool AllLanesInside(const AffineRow& row, const Doubles& sx,
                                                            const Doubles& sy) {
    return AllLanesInsideInVectors(row, sx, sy);
  }

  template <class Pixel>
  __attribute__((always_inline)) static void LocateTaps(const Doubles& sx, const Doubles& sy,
                                                        const DirectSource& direct,
                                                        LaneTaps<4, Pixel>& taps) {
    LocateTapsInVectors<Pixel>(sx, sy, direct, taps);
  }

  template <class Pixel>
  __attribute__((always_inline)) static bool LocateTiledTapsInVectors(const SplitInfo& info,
                                                                      const Doubles& sx,
                                                                      const Doubles& sy,
                                                                      LaneTaps<4, Pixel>& taps) {
    return ::LocateTiledTapsInVectors<Pixel>(info, sx, sy, taps);
  }

  template <class Pixel, int kComponent, bool kNeighbours>
  __attribute__((always_inline)) static void WeighGatheredTaps(const LaneTaps<4, Pixel>& taps,
                                                               Doubles& colour, Doubles& alpha) {
    ::WeighGatheredTaps<Pixel, kComponent, kNeighbours>(taps, colour, alpha);
  }
};

using Lanes = LaneKernels<Kernels>;

}  // namespace

extern constexpr LaneBackend kOneByOne = Lanes::Backend<false>("AVX2, taps one by one");
extern constexpr LaneBackend kGathered = Lanes::Backend<true>("AVX2, gathered");

}  // namespace lanes_x86_avx2
