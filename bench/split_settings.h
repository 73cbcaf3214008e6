// Benchmark settings: the effect's controls turned into a render plan over a
// source world, as a render command would build it.
#pragma once

#include <cstring>

#include "engine/modes.h"
#include "engine/split_info.h"

struct SplitSettings {
  double distance = 100.0;
  PF_Fixed direction = 90 << 16;
  double scale = 100.0;
  PF_Fixed rotation = 0;
  double weights[3] = {100.0, 0.0, -100.0};
  PF_Fixed hueShift = 0;
  A_long tiling = kTilingMirror;
};

// The anchor sits at the layer's centre; full resolution.
inline SplitInfo PlanFor(const SplitSettings& s, const PF_LayerDef& source) {
  RenderControls controls;
  std::memset(&controls, 0, sizeof controls);
  controls.anchorX = source.width * 65536 / 2;
  controls.anchorY = source.height * 65536 / 2;
  controls.distance = s.distance;
  controls.direction = s.direction;
  controls.scale = s.scale;
  controls.rotation = s.rotation;
  for (int k = 0; k < 3; ++k) controls.weights[k] = s.weights[k];
  controls.hueShift = s.hueShift;
  controls.blendMethod = kBlendAdd;
  controls.tiling = s.tiling;
  controls.downsampleX = controls.downsampleY = {1, 1};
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
