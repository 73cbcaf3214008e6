// The plan of one render: everything the per-pixel function needs, worked
// out once per render from the parameters and the input's geometry.
#pragma once

#include "engine/render_controls.h"
#include "host/effect_api.h"

// One split channel's inverse affine map: output point -> source point.
struct ChannelMap {
  double m00;     // source x per unit of output x
  double m01;     // source x per unit of output y
  double m10;     // source y per unit of output x
  double m11;     // source y per unit of output y
  double tx;      // source x of output (0, 0)
  double ty;      // source y of output (0, 0)
  A_long sameAs;  // -1, or an earlier channel with an equal map whose sample is copied
};

struct IntPair {
  A_long x;
  A_long y;
};

struct SplitInfo {
  ChannelMap channel[3];  // red, green, blue
  double hueMix[27];      // [9k + 3i + j]: sample k's component j into output component i
  bool hueIdentity;
  bool negative;
  A_long tiling;  // a Tiling mode (engine/modes.h); anything else acts as Off
  const PF_LayerDef* source;
  IntPair sourceOrigin;  // render-pixel position of the source world's (0, 0)
  IntPair sourceExtent;  // readable columns (x) and rows (y) of the source world
  A_long layerWidth;     // tiling periods
  A_long layerHeight;
  IntPair outputOrigin;  // render-pixel position of the output world's (0, 0)
};

// Fills every field of `info` but outputOrigin. `info` must be zero-filled.
// `source` (may be null) sits at sourceRect in the layer, which is
// layerWidth x layerHeight render pixels.
void BuildSplitInfo(const RenderControls& controls, const PF_LayerDef* source,
                    const PF_LRect& sourceRect, A_long layerWidth, A_long layerHeight,
                    SplitInfo& info);
