// Where the effect's layer lies in a host's render: the source clip's region
// of definition at the render scale, as the module's layer of render pixels
// (top row first), and a render window as the module's request.
#pragma once

#include <optional>
#include <string>

#include "controls.h"
#include "host_runtime/host.h"
#include "ofx_api.h"

namespace prismdrifter_ofx {

// A render scale as the ratio the module reads, when it is one: exact for
// halves, quarters, thirds and the like (denominators up to 65536), the
// nearest such ratio otherwise. None for scales outside (0, 64].
std::optional<PF_RationalScale> ScaleAsRatio(double scale);

struct LayerPlacement {
  host_runtime::Frame frame;  // full-resolution size and downsampling, time filled by the caller
  A_long width = 0;           // the layer at the render scale, as the module sizes it
  A_long height = 0;
  int left = 0;    // the pixel column of the layer's first column
  int bottom = 0;  // the pixel row of the layer's last (bottom) row
  PointFrame points;
};

// The layer of a source whose region of definition is `rod` (canonical),
// rendered at `scaleX` x `scaleY` with pixel aspect `pixelAspect`. An empty
// string, or one line saying why the module cannot render it.
std::string PlaceLayer(const OfxRectD& rod, double pixelAspect, double scaleX, double scaleY,
                       LayerPlacement& placement);

// The render window (pixels, bottom-up) as a rectangle of layer rows from
// the top, as the module's smart pre-render takes it.
PF_LRect RequestOf(const LayerPlacement& placement, const OfxRectI& window);

// The layer's extent in pixels at the render scale, bottom-up.
OfxRectI LayerBounds(const LayerPlacement& placement);

}  // namespace prismdrifter_ofx
