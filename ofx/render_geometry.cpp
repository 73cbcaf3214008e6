/*
 * Places the source's region of definition, given in unscaled coordinates with y upwards, as a
 * layer of whole pixels with rows counted from the top. PlaceLayer comes first: it checks the
 * region, turns each render scale into a ratio and fills the placement that the other two
 * conversions read. When it refuses, it returns the reason and leaves the placement untouched.
 */
#include "render_geometry.h"

#include <algorithm>
#include <cmath>

namespace prismdrifter_ofx {
namespace {

// The module's rectangles and the runtime's worlds are 32-bit; a side this
// long already takes gigabytes.
constexpr double kLargestSide = 1 << 16;
constexpr A_u_long kLargestDenominator = 1 << 16;

// max(1, trunc(full * num / den + 0.5)): how the module sizes the layer.
A_long RenderSize(A_long full, PF_RationalScale scale) {
  // Halves round up: 1921 at 1/2 is 960.5, which gives 961. The product is taken in double because
  // it can exceed 32 bits.
  const double size =
      std::trunc(static_cast<double>(full) * scale.num / static_cast<double>(scale.den) + 0.5);
  return static_cast<A_long>(std::max(size, 1.0));
}

}  // namespace

std::optional<PF_RationalScale> ScaleAsRatio(double scale) {
  // Written as a negated range so that NaN is refused too.
  if (!(scale > 0.0 && scale <= 64.0)) return std::nullopt;
  // Continued fraction convergents, kept while the denominator stays small.
  long long num0 = 0, den0 = 1, num1 = 1, den1 = 0;
  double rest = scale;
  for (int step = 0; step < 64; ++step) {
    const double whole = std::floor(rest);
    // A term this large only follows a fraction the denominator cannot hold.
    if (!(whole <= static_cast<double>(kLargestDenominator))) break;
    const long long a = static_cast<long long>(whole);
    const long long num2 = a * num1 + num0;
    const long long den2 = a * den1 + den0;
    // Stopping before the shift keeps the last fraction that fits, as an approximation of the
    // scale.
    if (den2 > static_cast<long long>(kLargestDenominator)) break;
    num0 = num1, den0 = den1, num1 = num2, den1 = den2;
    // For 0.75 the terms 0, 1, 3 give 0/1, 1/1 and 3/4, and the loop ends here on 3/4.
    if (static_cast<double>(num1) / static_cast<double>(den1) == scale) break;
    const double fraction = rest - whole;
    if (fraction <= 0.0) break;
    rest = 1.0 / fraction;
  }
  if (den1 == 0 || num1 == 0) return std::nullopt;
  return PF_RationalScale{static_cast<A_long>(num1), static_cast<A_u_long>(den1)};
}

std::string PlaceLayer(const OfxRectD& rod, double pixelAspect, double scaleX, double scaleY,
                       LayerPlacement& placement) {
  if (!(pixelAspect > 0.0 && std::isfinite(pixelAspect))) {
    return "the source's pixel aspect ratio " + std::to_string(pixelAspect) +
           " cannot be rendered: it must be a positive number";
  }
  const std::optional<PF_RationalScale> x = ScaleAsRatio(scaleX);
  const std::optional<PF_RationalScale> y = ScaleAsRatio(scaleY);
  if (!x || !y) {
    return "the render scale " + std::to_string(scaleX) + " x " + std::to_string(scaleY) +
           " cannot be rendered: each must be above 0 and at most 64";
  }
  // Pixel aspect affects x alone: 1920 units at an aspect of 2 are 960 pixels.
  const double width = std::round((rod.x2 - rod.x1) / pixelAspect);
  const double height = std::round(rod.y2 - rod.y1);
  if (!(width >= 1.0 && width <= kLargestSide && height >= 1.0 && height <= kLargestSide) ||
      !(std::fabs(rod.x1) <= kLargestSide * 64 && std::fabs(rod.y1) <= kLargestSide * 64)) {
    return "the source's region of definition cannot be rendered: its sides must be 1 to 65536 "
           "pixels";
  }
  placement.frame.fullWidth = static_cast<A_long>(width);
  placement.frame.fullHeight = static_cast<A_long>(height);
  placement.frame.downsampleX = *x;
  placement.frame.downsampleY = *y;
  placement.width = RenderSize(placement.frame.fullWidth, *x);
  placement.height = RenderSize(placement.frame.fullHeight, *y);
  placement.left = static_cast<int>(std::floor(rod.x1 / pixelAspect * scaleX));
  // Floor, not truncation, so negative origins also move down: -3 at 0.5 is -1.5 and becomes -2.
  placement.bottom = static_cast<int>(std::floor(rod.y1 * scaleY));
  // The frame for points keeps the unscaled corner with the scale beside it, unlike left and
  // bottom, which are already in scaled pixels.
  placement.points.left = rod.x1;
  placement.points.top = rod.y2;
  placement.points.pixelAspect = pixelAspect;
  placement.points.scaleX = *x;
  placement.points.scaleY = *y;
  return {};
}

// Flips y, so the window's upper edge becomes the request's top. With bottom 10 and height 100, a
// window from y 20 to 60 becomes rows 50 to 90. Parts outside the layer are kept and may be
// negative.
PF_LRect RequestOf(const LayerPlacement& placement, const OfxRectI& window) {
  const long long top = static_cast<long long>(placement.bottom) + placement.height;
  auto clampLong = [](long long v) {
    return static_cast<A_long>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
  };
  return PF_LRect{
      clampLong(static_cast<long long>(window.x1) - placement.left), clampLong(top - window.y2),
      clampLong(static_cast<long long>(window.x2) - placement.left), clampLong(top - window.y1)};
}

OfxRectI LayerBounds(const LayerPlacement& placement) {
  // The upper edges are excluded, as in the host's rectangles, so these bounds compare directly
  // with a render window.
  return OfxRectI{placement.left, placement.bottom, placement.left + placement.width,
                  placement.bottom + placement.height};
}

}  // namespace prismdrifter_ofx
