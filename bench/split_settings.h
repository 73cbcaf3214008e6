// Benchmark settings: the effect's controls turned into a render plan over a
// source world, as a render command would build it.
#pragma once

#include <cstring>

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
  PF_InData in;
  std::memset(&in, 0, sizeof in);
  in.downsample_x = in.downsample_y = {1, 1};
  PF_ParamDef defs[kParamCount];
  PF_ParamDef* list[kParamCount];
  std::memset(defs, 0, sizeof defs);
  for (int i = 0; i < kParamCount; ++i) list[i] = &defs[i];
  defs[kParamAnchor].u.td.x_value = source.width * 65536 / 2;
  defs[kParamAnchor].u.td.y_value = source.height * 65536 / 2;
  defs[kParamDistance].u.fs_d.value = s.distance;
  defs[kParamDirection].u.ad.value = s.direction;
  defs[kParamScale].u.fs_d.value = s.scale;
  defs[kParamRotation].u.ad.value = s.rotation;
  defs[kParamWeightRed].u.fs_d.value = s.weights[0];
  defs[kParamWeightGreen].u.fs_d.value = s.weights[1];
  defs[kParamWeightBlue].u.fs_d.value = s.weights[2];
  defs[kParamHueShift].u.ad.value = s.hueShift;
  defs[kParamBlendMethod].u.pd.value = kBlendAdd;
  defs[kParamTiling].u.pd.value = s.tiling;
  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  const PF_LRect rect{0, 0, source.width, source.height};
  BuildSplitInfo(&in, list, &source, rect, source.width, source.height, info);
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
