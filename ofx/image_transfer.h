// Pixels between a host's OpenFX images (red, green, blue, alpha; rows
// bottom-up, any row stride, straight or premultiplied) and the runtime's
// worlds the module reads and writes (alpha first, rows from the top,
// straight alpha, 16-bit full at 32768).
#pragma once

#include "host_runtime/world.h"
#include "ofx_api.h"
#include "render_geometry.h"

namespace prismdrifter_ofx {

enum class Alpha { kStraight, kPremultiplied };

// One host image as its properties describe it.
struct ImageView {
  void* data = nullptr;  // the pixel at (bounds.x1, bounds.y1)
  OfxRectI bounds{};
  long rowBytes = 0;  // from one row to the next one up; may be negative
  host_runtime::Depth depth = host_runtime::Depth::k8;
  Alpha alpha = Alpha::kStraight;
};

// The source into `layer` (the placement's size, zeroed): the part of the
// image inside the layer, brought to straight alpha; the rest stays
// transparent.
void ReadLayer(const ImageView& source, const LayerPlacement& placement,
               host_runtime::World& layer);

// The module's result (the layer rectangle `rendered` covers, rows from the
// top) into the output image's part inside `window`; window pixels the
// result does not cover become transparent black.
void WriteWindow(const host_runtime::World* result, const PF_LRect& resultRect,
                 const LayerPlacement& placement, const OfxRectI& window, const ImageView& output);

}  // namespace prismdrifter_ofx
