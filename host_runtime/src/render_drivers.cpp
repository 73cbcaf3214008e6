// The host's side of a frame: in_data, stored parameter values, and the
// plain and smart render paths.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "host_state.h"

namespace host_runtime {
namespace {

// A point's default percentage of one layer side, as 16.16 render pixels.
PF_Fixed PercentToRenderPixels(PF_Fixed percentFixed, A_long fullSize,
                               const PF_RationalScale& scale) {
  const double pct = percentFixed / 65536.0;
  const double den = scale.den == 0 ? 1.0 : static_cast<double>(scale.den);
  const double value = pct / 100 * fullSize * scale.num / den * 65536;
  // Out of the 16.16 range (or NaN) has no defined rounding: saturate.
  constexpr double kMin = std::numeric_limits<PF_Fixed>::min();
  constexpr double kMax = std::numeric_limits<PF_Fixed>::max();
  if (std::isnan(value)) return 0;
  if (value <= kMin) return std::numeric_limits<PF_Fixed>::min();
  if (value >= kMax) return std::numeric_limits<PF_Fixed>::max();
  return static_cast<PF_Fixed>(std::llround(value));
}

bool IsEmpty(const PF_LRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Calls the module's deleter on its pre-render record, once, however the
// smart render ends.
struct PreRenderDataRelease {
  PF_PreRenderOutput& output;
  bool& deleted;
  ~PreRenderDataRelease() {
    if (output.pre_render_data && output.delete_pre_render_data_func) {
      output.delete_pre_render_data_func(output.pre_render_data);
      deleted = true;
    }
  }
};

}  // namespace

PF_InData Host::MakeInData(const Frame& frame) {
  PF_InData in;
  std::memset(&in, 0, sizeof in);
  in.inter.checkout_param = CheckoutParam;
  in.inter.checkin_param = CheckinParam;
  in.inter.add_param = AddParam;
  in.inter.abort = Abort;
  in.inter.progress = Progress;
  in.effect_ref = state_->defaultContext.Ref();
  in.quality = 1;
  in.version = {PF_AE_PLUG_IN_VERSION, PF_AE_PLUG_IN_SUBVERS};
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    in.num_params = state_->added.empty() ? 0 : static_cast<A_long>(state_->added.size()) + 1;
  }
  in.current_time = frame.currentTime;
  in.time_step = frame.timeStep;
  in.local_time_step = frame.timeStep;
  in.time_scale = frame.timeScale;
  in.width = frame.fullWidth;
  in.height = frame.fullHeight;
  in.extent_hint = {0, 0, frame.fullWidth, frame.fullHeight};
  in.downsample_x = frame.downsampleX;
  in.downsample_y = frame.downsampleY;
  in.pixel_aspect_ratio = {1, 1};
  in.pica_basicP = faults.nullBasicSuite ? nullptr : const_cast<SPBasicSuite*>(&kBasicSuite);
  return in;
}

ParamValues Host::DefaultValues(const Frame& frame) const {
  ParamValues values(1);
  std::memset(&values[0], 0, sizeof values[0]);
  values[0].param_type = PF_Param_LAYER;
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (const AddedParam& added : state_->added) {
    PF_ParamDef def = added.def;
    if (def.param_type == PF_Param_POINT) {
      PF_PointDef& point = def.u.td;
      point.x_value = point.x_dephault =
          PercentToRenderPixels(point.x_dephault, frame.fullWidth, frame.downsampleX);
      point.y_value = point.y_dephault =
          PercentToRenderPixels(point.y_dephault, frame.fullHeight, frame.downsampleY);
    }
    values.push_back(def);
  }
  return values;
}

PF_Err Host::RenderPlain(const Frame& frame, const ParamValues& values, World& input, World& output,
                         const ParamKeys& keys, const RenderHooks& hooks) {
  CheckKeys(keys);
  // The values the plain render hands over are those checkout_param answers
  // at the frame's time.
  const ParamValues atTime =
      keys.empty() ? values : ValuesAt(values, keys, HostTime{frame.currentTime, frame.timeScale});
  CommandContext context(*state_);
  context.hooks = &hooks;
  context.values = &values;
  context.keys = &keys;
  context.layer = &input;
  context.depth = output.depth();
  PF_InData in = MakeInData(frame);
  in.effect_ref = context.Ref();

  // The module reads indices 1 to 15: missing values arrive as zeroed records.
  std::vector<PF_ParamDef> params(std::max<size_t>(values.size(), 16));
  std::memset(params.data(), 0, params.size() * sizeof(PF_ParamDef));
  if (!atTime.empty())
    std::memcpy(params.data(), atTime.data(), atTime.size() * sizeof(PF_ParamDef));
  params[0].param_type = PF_Param_LAYER;
  params[0].u.ld = *input.def();
  std::vector<PF_ParamDef*> pointers;
  for (PF_ParamDef& param : params) pointers.push_back(&param);
  pointers.push_back(nullptr);

  PF_OutData out;
  std::memset(&out, 0, sizeof out);
  return Send(PF_Cmd_RENDER, &in, &out, pointers.data(), output.def(), nullptr);
}

SmartResult Host::RenderSmart(const Frame& frame, const ParamValues& values, World& layer,
                              const PF_LRect& request, Depth depth, const ParamKeys& keys,
                              const RenderHooks& hooks) {
  CheckKeys(keys);
  SmartResult result;
  CommandContext context(*state_);
  context.hooks = &hooks;
  context.values = &values;
  context.keys = &keys;
  context.layer = &layer;
  context.depth = depth;
  PF_InData in = MakeInData(frame);
  in.effect_ref = context.Ref();
  PF_OutData out;
  std::memset(&out, 0, sizeof out);

  PF_RenderRequest outputRequest;
  std::memset(&outputRequest, 0, sizeof outputRequest);
  outputRequest.rect = request;
  outputRequest.channel_mask = 0xF;  // alpha, red, green and blue

  PF_PreRenderInput preInput;
  std::memset(&preInput, 0, sizeof preInput);
  preInput.output_request = outputRequest;
  preInput.bitdepth = static_cast<A_short>(depth);
  PF_PreRenderOutput preOutput;
  std::memset(&preOutput, 0, sizeof preOutput);
  PF_PreRenderCallbacks preCallbacks = {CheckoutLayer};
  PF_PreRenderExtra preExtra = {&preInput, &preOutput, &preCallbacks};

  {
    PreRenderDataRelease release{preOutput, result.preRenderDataDeleted};
    result.preRenderErr = Send(PF_Cmd_SMART_PRE_RENDER, &in, &out, nullptr, nullptr, &preExtra);
    result.preRender = preOutput;
    if (result.preRenderErr == PF_Err_NONE && !IsEmpty(preOutput.result_rect)) {
      context.outputRect = preOutput.result_rect;
      PF_SmartRenderInput smartInput;
      std::memset(&smartInput, 0, sizeof smartInput);
      smartInput.output_request = outputRequest;
      smartInput.bitdepth = static_cast<A_short>(depth);
      smartInput.pre_render_data =
          faults.withholdPreRenderData ? nullptr : preOutput.pre_render_data;
      PF_SmartRenderCallbacks smartCallbacks = {CheckoutLayerPixels, CheckoutOutput,
                                                CheckinLayerPixels};
      PF_SmartRenderExtra smartExtra = {&smartInput, &smartCallbacks};
      result.rendered = true;
      result.renderErr = Send(PF_Cmd_SMART_RENDER, &in, &out, nullptr, nullptr, &smartExtra);
      std::lock_guard<std::mutex> lock(state_->mutex);
      result.output = std::move(context.output);
    }
  }
  return result;
}

}  // namespace host_runtime
