// Test helpers: the effect's controls as plain values, turned into the host's
// parameter array and in_data, and a SplitInfo built from them.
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

// The parameter array (index 0 left empty, as in the smart render) and in_data.
struct HostParams {
  PF_InData inData;
  PF_ParamDef defs[16];
  PF_ParamDef* list[16];

  explicit HostParams(const SplitControls& c) {
    std::memset(&inData, 0, sizeof inData);
    std::memset(defs, 0, sizeof defs);
    inData.downsample_x = c.downsampleX;
    inData.downsample_y = c.downsampleY;
    defs[2].u.td.x_value = c.anchorX;
    defs[2].u.td.y_value = c.anchorY;
    defs[3].u.fs_d.value = c.distance;
    defs[4].u.ad.value = c.direction;
    defs[5].u.fs_d.value = c.scale;
    defs[6].u.ad.value = c.rotation;
    defs[9].u.fs_d.value = c.weights[0];
    defs[10].u.fs_d.value = c.weights[1];
    defs[11].u.fs_d.value = c.weights[2];
    defs[13].u.ad.value = c.hueShift;
    defs[14].u.pd.value = c.blend;
    defs[15].u.pd.value = c.tiling;
    list[0] = nullptr;
    for (int i = 1; i < 16; ++i) list[i] = &defs[i];
  }
};

// A plan over a source world that covers the whole layer from (0, 0).
inline SplitInfo BuildPlan(const SplitControls& c, const PF_LayerDef* source, A_long layerWidth,
                           A_long layerHeight) {
  HostParams host(c);
  SplitInfo info;
  std::memset(&info, 0, sizeof info);
  const PF_LRect rect{0, 0, source ? source->width : 0, source ? source->height : 0};
  BuildSplitInfo(&host.inData, host.list, source, rect, layerWidth, layerHeight, info);
  return info;
}
