#include "images/test_pattern.h"

#include <cmath>

#include "images/depth_conversion.h"

namespace prismdrifter {
namespace {

// Straight colour, 1.0 full.
struct Rgba {
  double red, green, blue, alpha;
};

const Rgba kGround{0.05, 0.05, 0.07, 1.0};
const Rgba kWhite{1.0, 1.0, 1.0, 1.0};
const Rgba kWarmWhite{1.0, 0.95, 0.8, 1.0};

// Full-saturation hue, 0 to 1 round the wheel.
Rgba Hue(double turn) {
  double sector = turn * 6.0;
  double part = sector - std::floor(sector);
  switch (static_cast<int>(std::floor(sector)) % 6) {
    case 0:
      return {1.0, part, 0.0, 1.0};
    case 1:
      return {1.0 - part, 1.0, 0.0, 1.0};
    case 2:
      return {0.0, 1.0, part, 1.0};
    case 3:
      return {0.0, 1.0 - part, 1.0, 1.0};
    case 4:
      return {part, 0.0, 1.0, 1.0};
    default:
      return {1.0, 0.0, 1.0 - part, 1.0};
  }
}

bool Inside(double x, double y, double left, double top, double right, double bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// Which side of the line from (ax, ay) to (bx, by) the point lies on.
double Side(double x, double y, double ax, double ay, double bx, double by) {
  return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
}

// The pattern at the centre (x, y) of a pixel.
Rgba PatternAt(double x, double y) {
  const double width = kTestPatternWidth;
  // Hue gradient band across the top.
  if (Inside(x, y, 16, 16, width - 16, 56)) return Hue((x - 16) / (width - 32));
  // Alpha ramp across the bottom: light blue from transparent to opaque.
  if (Inside(x, y, 16, 304, width - 16, 344)) {
    return {0.6, 0.8, 1.0, (x - 16) / (width - 32)};
  }
  // A filled disc.
  double dx = x - 110, dy = y - 180;
  if (dx * dx + dy * dy <= 60.0 * 60.0) return kWhite;
  // A square outline, 4 pixels thick.
  if (Inside(x, y, 210, 120, 330, 240) && !Inside(x, y, 214, 124, 326, 236)) return kWhite;
  // A filled triangle.
  if (Side(x, y, 370, 240, 430, 120) >= 0 && Side(x, y, 430, 120, 490, 240) >= 0 && y <= 240) {
    return kWarmWhite;
  }
  // Fine lines: one-pixel verticals, horizontals and a diagonal.
  if (Inside(x, y, 520, 90, 620, 270)) {
    int column = static_cast<int>(std::floor(x)) - 520;
    int row = static_cast<int>(std::floor(y)) - 90;
    if (column % 8 == 0 && row < 80) return kWhite;
    if (row >= 100 && (row - 100) % 8 == 0) return kWhite;
    if (row < 80 && std::abs(column - row) == 0) return kWhite;
  }
  return kGround;
}

}  // namespace

std::unique_ptr<host_runtime::World> MakeTestPattern(host_runtime::Depth depth) {
  auto world = std::make_unique<host_runtime::World>(kTestPatternWidth, kTestPatternHeight, depth);
  for (A_long y = 0; y < kTestPatternHeight; ++y) {
    for (A_long x = 0; x < kTestPatternWidth; ++x) {
      Rgba c = PatternAt(x + 0.5, y + 0.5);
      host_runtime::Argb value{c.alpha, c.red, c.green, c.blue};
      if (depth == host_runtime::Depth::k8) {
        value = {Quantise(c.alpha, 255.0), Quantise(c.red, 255.0), Quantise(c.green, 255.0),
                 Quantise(c.blue, 255.0)};
      } else if (depth == host_runtime::Depth::k16) {
        value = {Quantise(c.alpha, 32768.0), Quantise(c.red, 32768.0), Quantise(c.green, 32768.0),
                 Quantise(c.blue, 32768.0)};
      }
      world->Set(x, y, value);
    }
  }
  return world;
}

}  // namespace prismdrifter
