// Test helpers: the effect's controls with the tests' defaults, and a
// SplitInfo built from them.
#pragma once

#include <cstring>

#include "engine/split_info.h"
#include "shell/default_controls.h"

// Control values as the host hands them at render time, starting at the
// module's defaults for a 100 x 100 layer (the anchor at 50, 50).
struct SplitControls : RenderControls {
  SplitControls() : RenderControls(DefaultRenderControls(100, 100)) {}
};

// Controls that leave every channel where it is.
inline SplitControls NeutralControls() {
  SplitControls c;
  c.distance = 0.0;
  c.weights[0] = c.weights[1] = c.weights[2] = 0.0;
  return c;
}

inline RenderControls ToRenderControls(const SplitControls& c) { return c; }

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
