// The picture rendered when no input is given: sharp bright shapes and fine
// lines on a dark ground, where split channels show as coloured fringes, a
// hue gradient, and an alpha ramp from transparent to opaque.
#pragma once

#include <memory>

#include "host_runtime/world.h"

namespace prismdrifter {

constexpr A_long kTestPatternWidth = 640;
constexpr A_long kTestPatternHeight = 360;

std::unique_ptr<host_runtime::World> MakeTestPattern(host_runtime::Depth depth);

}  // namespace prismdrifter
