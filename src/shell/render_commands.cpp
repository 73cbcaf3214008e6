// The plain render, and the smart pre-render and smart render pair.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/pixel_iteration.h"
#include "engine/split_info.h"
#include "shell/commands.h"
#include "shell/param_table.h"
#include "shell/pre_render_data.h"
#include "shell/read_controls.h"

namespace {

void Zero(SplitInfo& info) { std::memset(&info, 0, sizeof info); }

// Zero and negative steps would ask the host for no time at all.
A_long CheckoutTimeStep(const PF_InData* in_data) {
  return std::max<A_long>(in_data->time_step, 1);
}

// The layer's size on one axis at the render's downsampling, at least 1.
A_long DownsampledSize(A_long fullSize, const PF_RationalScale& scale) {
  const A_long num = static_cast<A_long>(scale.num);
  const A_long den = std::max<A_long>(static_cast<A_long>(scale.den), 1);
  const double size = std::trunc(static_cast<double>(fullSize) * num / den + 0.5);
  // A size past the 32-bit range cannot be converted; no layer is that large.
  const double largest = std::numeric_limits<A_long>::max();
  if (!(size < largest)) return std::numeric_limits<A_long>::max();
  return std::max<A_long>(static_cast<A_long>(std::max(size, 0.0)), 1);
}

}  // namespace

void DeletePreRenderData(void* data) { delete static_cast<PreRenderData*>(data); }

PF_Err Render(PF_InData* in_data, PF_OutData* /*out_data*/, PF_ParamDef** params,
              PF_LayerDef* output) {
  const PF_LayerDef* input = &params[kParamInputLayer]->u.ld;
  SplitInfo info;
  Zero(info);
  const PF_LRect wholeInput{0, 0, input->width, input->height};
  BuildSplitInfo(ReadRenderControls(in_data, params), input, wholeInput, input->width,
                 input->height, info);
  info.outputOrigin = {0, 0};
  return IteratePixels(in_data, info, output);
}

PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* /*out_data*/, PF_ParamDef** /*params*/,
                      PF_PreRenderExtra* extra) {
  const A_long width = DownsampledSize(in_data->width, in_data->downsample_x);
  const A_long height = DownsampledSize(in_data->height, in_data->downsample_y);

  const PF_LRect& asked = extra->input->output_request.rect;
  PF_PreRenderOutput& answer = *extra->output;
  answer.result_rect = {std::max<A_long>(asked.left, 0), std::max<A_long>(asked.top, 0),
                        std::min(asked.right, width), std::min(asked.bottom, height)};
  answer.max_result_rect = {0, 0, width, height};
  answer.solid = false;

  // Channels are moved and turned anywhere, so any output pixel may need any
  // input pixel: always ask for the whole layer.
  PF_RenderRequest wholeLayer = extra->input->output_request;
  wholeLayer.rect = {0, 0, width, height};
  PF_CheckoutResult checkout;
  std::memset(&checkout, 0, sizeof checkout);
  extra->cb->checkout_layer(in_data->effect_ref, kParamInputLayer, 0, &wholeLayer,
                            in_data->current_time, CheckoutTimeStep(in_data), in_data->time_scale,
                            &checkout);

  // Without the record the smart render reports the failure.
  PreRenderData* data = new (std::nothrow) PreRenderData;
  if (data) {
    *data = {checkout.result_rect, width, height};
    answer.pre_render_data = data;
    answer.delete_pre_render_data_func = DeletePreRenderData;
  }
  return PF_Err_NONE;
}

PF_Err SmartRender(PF_InData* in_data, PF_OutData* /*out_data*/, PF_ParamDef** /*params*/,
                   PF_SmartRenderExtra* extra) {
  PF_SmartRenderCallbacks& cb = *extra->cb;
  PF_EffectWorld* input = nullptr;
  PF_EffectWorld* output = nullptr;
  const PF_Err inputErr = cb.checkout_layer_pixels(in_data->effect_ref, 0, &input);
  const PF_Err outputErr = cb.checkout_output(in_data->effect_ref, &output);
  if (outputErr || !output) {
    if (!inputErr) cb.checkin_layer_pixels(in_data->effect_ref, 0);
    return outputErr;
  }

  const A_long timeStep = CheckoutTimeStep(in_data);
  PF_ParamDef records[kParamCount];
  std::memset(records, 0, sizeof records);
  PF_ParamDef* checkedOut[kParamCount] = {};
  bool allParams = true;
  for (A_long i = 1; i < kParamCount; ++i) {
    const PF_Err err = in_data->inter.checkout_param(in_data->effect_ref, i, in_data->current_time,
                                                     timeStep, in_data->time_scale, &records[i]);
    if (err == PF_Err_NONE) {
      checkedOut[i] = &records[i];
    } else {
      allParams = false;  // keep going: every index gets its chance, and its check-in
    }
  }

  SplitInfo info;
  Zero(info);
  const auto* preRender = static_cast<const PreRenderData*>(extra->input->pre_render_data);
  const bool ready = allParams && preRender;
  if (ready) {
    BuildSplitInfo(ReadRenderControls(in_data, checkedOut), inputErr ? nullptr : input,
                   preRender->inputRect, preRender->layerWidth, preRender->layerHeight, info);
    const PF_LRect& asked = extra->input->output_request.rect;
    info.outputOrigin = {std::max<A_long>(0, asked.left), std::max<A_long>(0, asked.top)};
  }

  // The plan holds all the pixels need, so the parameters go back before any pixel is made.
  for (A_long i = 1; i < kParamCount; ++i) {
    if (checkedOut[i]) in_data->inter.checkin_param(in_data->effect_ref, checkedOut[i]);
  }

  const PF_Err result =
      ready ? IteratePixels(in_data, info, output) : PF_Err_INTERNAL_STRUCT_DAMAGED;
  if (!inputErr) cb.checkin_layer_pixels(in_data->effect_ref, 0);
  return result;
}
