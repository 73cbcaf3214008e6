// Test helpers: the effect's controls with the tests' defaults, and a
// SplitInfo built from them.
#pragma once

#include <cstring>

#include "engine/split_info.h"

// Control values as the host hands them at render time.
struct SplitControls {
  PF_Fixed anchorX = 50 << 16;  // 16.16 render pixels
  PF_Fixed anchorY = 50 << 16;
  double distance = 100.0;
  PF_Fixed direction = 90 << 16;  // 16.16 degrees
  double scale = 100.0;           // percent
  PF_Fixed rotation = 0;
  double weights[3] = {100.0, 0.0, -100.0};  // percent
  PF_Fixed hueShift = 0;
  A_long blend = 1;   // 1 Add, 2 Negative Add
  A_long tiling = 3;  // 1 Off, 2 Repeat, 3 Mirror, 4 Slide
  PF_RationalScale downsampleX{1, 1};
  PF_RationalScale downsampleY{1, 1};
};

// Controls that leave every channel where it is.
inline SplitControls NeutralControls() {
  SplitControls c;
  c.distance = 0.0;
  c.weights[0] = c.weights[1] = c.weights[2] = 0.0;
  return c;
}

// The engine's record of the same values.
inline RenderControls ToRenderControls(const SplitControls& c) {
  RenderControls r;
  std::memset(&r, 0, sizeof r);
  r.anchorX = c.anchorX;
  r.anchorY = c.anchorY;
  r.distance = c.distance;
  r.direction = c.direction;
  r.scale = c.scale;
  r.rotation = c.rotation;
  for (int k = 0; k < 3; ++k) r.weights[k] = c.weights[k];
  r.hueShift = c.hueShift;
  r.blendMethod = c.blend;
  r.tiling = c.tiling;
  r.downsampleX = c.downsampleX;
  r.downsampleY = c.downsampleY;
  return r;
}

// A plan over a source world that sits at sourceRect in the layer.
inline SplitInfo BuildPlanAt(const SplitControls& c, const PF_LayerDef* source,
                             const PF_LRect& sourceRect, A_long layerWidth, A_long layerHeight) {
  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  BuildSplitInfo(ToRenderControls(c), source, sourceRect, layerWidth, layerHeight, info);
  return info;
}

// A plan over a source world that covers the whole layer from (0, 0).
inline SplitInfo BuildPlan(const SplitControls& c, const PF_LayerDef* source, A_long layerWidth,
                           A_long layerHeight) {
  const PF_LRect rect{0, 0, source ? source->width : 0, source ? source->height : 0};
  return BuildPlanAt(c, source, rect, layerWidth, layerHeight);
}
