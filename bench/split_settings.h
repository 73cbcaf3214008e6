// Benchmark settings: the effect's controls turned into a render plan over a
// source world, as a render command would build it.
#pragma once

#include <cstring>

#include "engine/modes.h"
#include "engine/split_info.h"
#include "shell/default_controls.h"

// The module's defaults; PlanFor puts the anchor at the source's default place.
struct SplitSettings : RenderControls {
  SplitSettings() : RenderControls(DefaultRenderControls(1, 1)) {}
};

// Full resolution.
inline SplitInfo PlanFor(const SplitSettings& s, const PF_LayerDef& source) {
  RenderControls controls = s;
  const RenderControls placed = DefaultRenderControls(source.width, source.height);
  controls.anchorX = placed.anchorX;
  controls.anchorY = placed.anchorY;
  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  const PF_LRect rect{0, 0, source.width, source.height};
  BuildSplitInfo(controls, &source, rect, source.width, source.height, info);
  return info;
}

inline SplitSettings DefaultSettings() { return {}; }

inline SplitSettings AllMapsEqual() {
  SplitSettings s;
  s.weights[1] = s.weights[2] = s.weights[0];
  return s;
}

inline SplitSettings RotatedRepeat() {
  SplitSettings s;
  s.rotation = 30 << 16;
  s.scale = 80.0;
  s.tiling = kTilingRepeat;
  return s;
}
