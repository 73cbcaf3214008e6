// The eight-lane roads, in AVX-512 registers: tap addresses formed in
// vectors, taps read by gathers, as whole words or (at float) as whole
// pixels.
#include "engine/fast/kernels/lane_kernels.h"
#include "engine/fast/kernels/x86_avx512/byte_quotients.h"
#include "engine/fast/kernels/x86_avx512/gathered_taps.h"

namespace lanes_x86_avx512 {
namespace {

struct Kernels {
  static constexpr LaneRoadRow kRow = LaneRoadOfFolder("x86_avx512");
  using Doubles = LaneVectors<8>::Doubles;

  __attribute__((always_inline)) static bool AllLanesInside(const AffineRow& row, const Doubles& sx,
                                                            const Doubles& sy) {
    return AllLanesInsideInVectors(row, sx, sy);
  }

  template <class Pixel>
  __attribute__((always_inline)) static void LocateTaps(const Doubles& sx, const Doubles& sy,
                                                        const DirectSource& direct,
                                                        LaneTaps<8, Pixel>& taps) {
    LocateTapsInVectors<Pixel>(sx, sy, direct, taps);
  }

  template <class Pixel, int kComponent, bool kNeighbours>
  __attribute__((always_inline)) static void WeighGatheredTaps(const LaneTaps<8, Pixel>& taps,
                                                               Doubles& colour, Doubles& alpha) {
    ::WeighGatheredTaps<Pixel, kComponent, kNeighbours>(taps, colour, alpha);
  }
};

using Lanes = LaneKernels<Kernels>;

}  // namespace

extern constexpr LaneBackend kOneByOne = Lanes::Backend<false>("AVX-512, taps one by one");
extern constexpr LaneBackend kGathered = Lanes::Backend<true>("AVX-512, gathered");

}  // namespace lanes_x86_avx512
