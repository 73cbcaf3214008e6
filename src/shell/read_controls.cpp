/*
 * Copies the controls of one render out of the host's parameter records into a plain
 * RenderControls, which both the plain and the smart render then hand to BuildSplitInfo. The union
 * member read at each index has to match the kind of parameter stored there, and values pass
 * through unconverted.
 */
#include "shell/read_controls.h"

#include "shell/param_table.h"

// Every entry read is dereferenced unchecked, so the smart render calls this only after all its
// parameter checkouts succeeded.
RenderControls ReadRenderControls(const PF_InData* in_data, PF_ParamDef* const* params) {
  RenderControls controls;
  controls.anchorX = params[kParamAnchor]->u.td.x_value;
  controls.anchorY = params[kParamAnchor]->u.td.y_value;
  controls.distance = params[kParamDistance]->u.fs_d.value;
  controls.direction = params[kParamDirection]->u.ad.value;
  controls.scale = params[kParamScale]->u.fs_d.value;
  controls.rotation = params[kParamRotation]->u.ad.value;
  controls.weights[0] = params[kParamWeightRed]->u.fs_d.value;
  controls.weights[1] = params[kParamWeightGreen]->u.fs_d.value;
  controls.weights[2] = params[kParamWeightBlue]->u.fs_d.value;
  controls.hueShift = params[kParamHueShift]->u.ad.value;
  controls.blendMethod = params[kParamBlendMethod]->u.pd.value;
  controls.tiling = params[kParamTiling]->u.pd.value;
  controls.downsampleX = in_data->downsample_x;
  controls.downsampleY = in_data->downsample_y;
  return controls;
}
