/*
 * Copies pixels between host images and the module's worlds, with the image's depth choosing the
 * template instance. Both directions first clip to the area the two sides share, then turn the row
 * order over and reorder the components. Straight pixels pass through the DepthTraits conversions,
 * while premultiplied ones are worked out in doubles on a scale where full is 1. Reading leaves
 * layer pixels outside the source untouched; writing clears the window pixels outside the result.
 */
#include "image_transfer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "images/depth_conversion.h"
#include "levels16.h"
#include "wide_loops.h"

namespace prismdrifter_ofx {
namespace {

using host_runtime::Depth;
using host_runtime::World;

// What differs between the depths: the host's component type, the pixel
// type of the module's world, and the two ways between a host's component
// and the module's.
template <class Component, class Pixel>
struct DepthTraits;

// Host and module share one 8-bit scale, so In and Out hand the level through unchanged.
template <>
struct DepthTraits<std::uint8_t, PF_Pixel> {
  static constexpr Depth kDepth = Depth::k8;
  static constexpr double kFull = 255.0;
  A_u_char In(std::uint8_t v) const { return v; }
  std::uint8_t Out(A_u_char v) const { return v; }
  static std::uint8_t Sample(double normalised) {
    return static_cast<std::uint8_t>(prismdrifter::Quantise(normalised, kFull));
  }
};

// The two 16-bit scales differ, so levels are converted both ways: host 65535 becomes module 32768
// and returns as 65535. kFull is the host's full level, so module levels must go through Out
// before being divided by it.
template <>
struct DepthTraits<std::uint16_t, PF_Pixel16> {
  static constexpr Depth kDepth = Depth::k16;
  static constexpr double kFull = 65535.0;
  A_u_short In(std::uint16_t v) const { return ModuleLevel(v); }
  std::uint16_t Out(A_u_short v) const { return HostLevel(v); }
  static std::uint16_t Sample(double normalised) {
    return static_cast<std::uint16_t>(prismdrifter::Quantise(normalised, kFull));
  }
};

// Full is 1.0 here, so dividing by kFull in the shared code changes nothing.
template <>
struct DepthTraits<float, PF_PixelFloat> {
  static constexpr Depth kDepth = Depth::k32;
  static constexpr double kFull = 1.0;
  float In(float v) const { return v; }
  float Out(float v) const { return v; }
  static float Sample(double normalised) { return prismdrifter::ToFloatComponent(normalised); }
};

template <class Component>
Component* HostPixel(const ImageView& image, int x, int y) {
  // The row offset is counted in bytes, as a stride may hold padding or be negative: with
  // bounds.y1 = 10, y = 12 and rowBytes = -800 the row starts 1600 bytes before `data`. The step
  // along the row is four components per pixel.
  auto* row = static_cast<unsigned char*>(image.data) +
              static_cast<long>(y - image.bounds.y1) * image.rowBytes;
  return reinterpret_cast<Component*>(row) + static_cast<long>(x - image.bounds.x1) * 4;
}

// A premultiplied host pixel as the module's straight one, divided in
// double precision; colour with no coverage at all is dropped, as the
// module's straight pixels cannot carry it.
template <class Component, class Pixel>
void Unpremultiply(const Component* from, Pixel& to) {
  using Traits = DepthTraits<Component, Pixel>;
  const double full = Traits::kFull;
  const double alpha = from[3] / full;
  double colour[3] = {from[0] / full, from[1] / full, from[2] / full};
  // An 8-bit red of 64 under alpha 128 becomes (64/255) / (128/255) = 0.5. A negative float alpha
  // takes neither branch, so its colour stays undivided.
  if (alpha > 0.0) {
    for (double& c : colour) c = c / alpha;
  } else if (alpha == 0.0) {
    colour[0] = colour[1] = colour[2] = 0.0;
  }
  using Value = decltype(to.alpha);
  auto at = [](double v) { return static_cast<Value>(prismdrifter::AtDepth(v, Traits::kDepth)); };
  to.alpha = at(alpha), to.red = at(colour[0]), to.green = at(colour[1]), to.blue = at(colour[2]);
}

template <class Component, class Pixel>
PRISMDRIFTER_OFX_WIDE_LOOPS void ReadRows(const ImageView& source, const LayerPlacement& placement,
                                          World& layer) {
  const DepthTraits<Component, Pixel> traits;
  const OfxRectI bounds = LayerBounds(placement);
  // The shared part of layer and image, in the host's coordinates; x2 and y2 lie just outside it.
  const int x1 = std::max(bounds.x1, source.bounds.x1);
  const int x2 = std::min(bounds.x2, source.bounds.x2);
  const int y1 = std::max(bounds.y1, source.bounds.y1);
  const int y2 = std::min(bounds.y2, source.bounds.y2);
  if (x1 >= x2 || y1 >= y2) return;
  for (int y = y1; y < y2; ++y) {
    const Component* from = HostPixel<Component>(source, x1, y);
    // Turns the rows over: for a layer from y 0 to 100, host row 99 lands in world row 0 and host
    // row 0 in world row 99.
    Pixel* to = &layer.At<Pixel>(x1 - bounds.x1, bounds.y2 - 1 - y);
    if (source.alpha == Alpha::kPremultiplied) {
      for (int x = x1; x < x2; ++x, from += 4, ++to) Unpremultiply(from, *to);
      continue;
    }
    for (int x = x1; x < x2; ++x, from += 4, ++to) {
      to->alpha = traits.In(from[3]);
      to->red = traits.In(from[0]);
      to->green = traits.In(from[1]);
      to->blue = traits.In(from[2]);
    }
  }
}

template <class Component, class Pixel>
PRISMDRIFTER_OFX_WIDE_LOOPS void WriteRows(const World* result, const PF_LRect& resultRect,
                                           const LayerPlacement& placement, const OfxRectI& window,
                                           const ImageView& output) {
  using Traits = DepthTraits<Component, Pixel>;
  const Traits traits;
  // The window within the image the host handed out.
  const int x1 = std::max(window.x1, output.bounds.x1);
  const int x2 = std::min(window.x2, output.bounds.x2);
  const int y1 = std::max(window.y1, output.bounds.y1);
  const int y2 = std::min(window.y2, output.bounds.y2);
  if (x1 >= x2 || y1 >= y2) return;
  // The result's pixels, bottom-up.
  const int top = placement.bottom + placement.height;
  // Without a result the rectangle is empty at 0, so every row counts as outside it, is cleared,
  // and `result` is never dereferenced.
  const int rx1 = result ? placement.left + resultRect.left : 0;
  const int rx2 = result ? placement.left + resultRect.right : 0;
  // Result rows count down from the layer's top: with the top at 100, a result from 10 to 30
  // covers host rows 70 up to, but not including, 90.
  const int ry1 = result ? top - resultRect.bottom : 0;
  const int ry2 = result ? top - resultRect.top : 0;
  const size_t pixelBytes = 4 * sizeof(Component);
  for (int y = y1; y < y2; ++y) {
    Component* row = HostPixel<Component>(output, x1, y);
    if (y < ry1 || y >= ry2) {
      std::memset(row, 0, static_cast<size_t>(x2 - x1) * pixelBytes);
      continue;
    }
    // Clamping cx2 from cx1 upwards keeps x1 <= cx1 <= cx2 <= x2, so neither clearing length can
    // go negative. For a window from 0 to 100 and a result from 20 to 150, the copy runs from 20
    // to 100 and only the 20 pixels on the left are cleared.
    const int cx1 = std::clamp(rx1, x1, x2);
    const int cx2 = std::clamp(rx2, cx1, x2);
    std::memset(row, 0, static_cast<size_t>(cx1 - x1) * pixelBytes);
    Component* to = row + static_cast<size_t>(cx1 - x1) * 4;
    std::memset(to + static_cast<size_t>(cx2 - cx1) * 4, 0,
                static_cast<size_t>(x2 - cx2) * pixelBytes);
    if (cx1 >= cx2) continue;
    // The result's own first pixel is its top left corner, so the indices are taken from rx1 and
    // ry2 and not from the layer's edges.
    const Pixel* from = &result->At<Pixel>(cx1 - rx1, ry2 - 1 - y);
    if (output.alpha == Alpha::kPremultiplied) {
      for (int x = cx1; x < cx2; ++x, ++from, to += 4) {
        // Colour is scaled by alpha while normalised: 8-bit red 200 under alpha 128 gives about
        // 0.784 * 0.502 = 0.394, which Sample brings back to the host's type. Alpha itself is
        // written unscaled.
        const double alpha = traits.Out(from->alpha) / Traits::kFull;
        to[0] = Traits::Sample(traits.Out(from->red) / Traits::kFull * alpha);
        to[1] = Traits::Sample(traits.Out(from->green) / Traits::kFull * alpha);
        to[2] = Traits::Sample(traits.Out(from->blue) / Traits::kFull * alpha);
        to[3] = traits.Out(from->alpha);
      }
      continue;
    }
    for (int x = cx1; x < cx2; ++x, ++from, to += 4) {
      to[0] = traits.Out(from->red);
      to[1] = traits.Out(from->green);
      to[2] = traits.Out(from->blue);
      to[3] = traits.Out(from->alpha);
    }
  }
}

}  // namespace

// The source's depth alone picks the pixel type, so `layer` must hold pixels of that same depth.
void ReadLayer(const ImageView& source, const LayerPlacement& placement, World& layer) {
  switch (source.depth) {
    case Depth::k8:
      return ReadRows<std::uint8_t, PF_Pixel>(source, placement, layer);
    case Depth::k16:
      return ReadRows<std::uint16_t, PF_Pixel16>(source, placement, layer);
    case Depth::k32:
      return ReadRows<float, PF_PixelFloat>(source, placement, layer);
  }
}

// `result` may be null, which clears the window. Otherwise its pixels must have the output's
// depth, as only that is looked at here.
void WriteWindow(const World* result, const PF_LRect& resultRect, const LayerPlacement& placement,
                 const OfxRectI& window, const ImageView& output) {
  switch (output.depth) {
    case Depth::k8:
      return WriteRows<std::uint8_t, PF_Pixel>(result, resultRect, placement, window, output);
    case Depth::k16:
      return WriteRows<std::uint16_t, PF_Pixel16>(result, resultRect, placement, window, output);
    case Depth::k32:
      return WriteRows<float, PF_PixelFloat>(result, resultRect, placement, window, output);
  }
}

}  // namespace prismdrifter_ofx
