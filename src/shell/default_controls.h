// The render controls at the module's declared defaults, as the host hands
// them for a layer of the given size at full resolution: the one place that
// tests and benchmarks take their defaults from.
#pragma once

#include <cmath>
#include <cstring>

#include "engine/render_controls.h"
#include "shell/param_table.h"

inline RenderControls DefaultRenderControls(A_long layerWidth, A_long layerHeight) {
  // The host places a point's default percentages on the layer, in 16.16
  // render pixels.
  auto onLayer = [](A_long side) {
    return static_cast<PF_Fixed>(
        std::llround(side * Declared(kParamAnchor).dephault / 100 * 65536));
  };
  auto degrees = [](ParamIndex index) {
    return static_cast<PF_Fixed>(Declared(index).dephault * 65536);
  };
  RenderControls controls;
  std::memset(&controls, 0, sizeof controls);
  controls.anchorX = onLayer(layerWidth);
  controls.anchorY = onLayer(layerHeight);
  controls.distance = Declared(kParamDistance).dephault;
  controls.direction = degrees(kParamDirection);
  controls.scale = Declared(kParamScale).dephault;
  controls.rotation = degrees(kParamRotation);
  controls.weights[0] = Declared(kParamWeightRed).dephault;
  controls.weights[1] = Declared(kParamWeightGreen).dephault;
  controls.weights[2] = Declared(kParamWeightBlue).dephault;
  controls.hueShift = degrees(kParamHueShift);
  controls.blendMethod = static_cast<A_long>(Declared(kParamBlendMethod).dephault);
  controls.tiling = static_cast<A_long>(Declared(kParamTiling).dephault);
  controls.downsampleX = controls.downsampleY = {1, 1};
  return controls;
}
