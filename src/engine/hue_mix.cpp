#include "engine/hue_mix.h"

#include <cmath>

#include "engine/angle.h"

namespace {

constexpr PF_Fixed kFullTurn = 360 * 65536;
constexpr double kSqrt3 = 1.7320508075688772;

}  // namespace

void BuildHueMix(PF_Fixed hueShift, SplitInfo& info) {
  // Truncating remainder: keeps the sign, so -370 degrees turns -10 degrees.
  const PF_Fixed reduced = hueShift % kFullTurn;
  info.hueIdentity = reduced == 0;

  const double theta = FixedDegreesToRadians(reduced);
  const double cosTheta = std::cos(theta);
  const double sinTheta = std::sin(theta);
  const double l = (1.0 - cosTheta) / 3.0;
  const double a = cosTheta + l;
  const double r = sinTheta / kSqrt3;
  const double b = l - r;
  const double c = r + l;

  // Column k of the rotation (rows (a, b, c), (c, a, b), (b, c, a)) is split
  // channel k's colour axis.
  const double axes[3][3] = {{a, c, b}, {b, a, c}, {c, b, a}};
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        info.hueMix[9 * k + 3 * i + j] = axes[k][i] * axes[k][j];
      }
    }
  }
}
