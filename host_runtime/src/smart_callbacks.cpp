// The smart path's callbacks: the layer checkout of pre-render, and the
// pixel checkouts and check-in of the smart render.
#include <limits>
#include <mutex>
#include <new>

#include "host_state.h"

namespace host_runtime {
namespace {

// A checkout faulted with noWorld hands back a null world with its code.
PF_Err ApplyCheckoutFault(Host::State& state, const CallRecord& record, const CallFault& fault,
                          PF_EffectWorld** world) {
  if (fault.noWorld && world) *world = nullptr;
  return ApplyFault(state, record, fault);
}

}  // namespace

PF_Err CheckoutLayer(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL,
                     const PF_RenderRequest* req, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_CheckoutResult* checkout_result) {
  CommandContext* context = FindContext(effect_ref);
  if (!context) return PF_Err_BAD_CALLBACK_PARAM;
  Host::State& state = context->state;
  CallRecord record = NewTimedCall("checkout_layer", index, what_time, time_step, time_scale);
  record.checkoutId = checkout_idL;
  if (req) record.request = *req;
  if (const CallFault* fault = NextFault(state, record.call))
    return ApplyFault(state, record, *fault);
  if (!req || !checkout_result || !context->layer) {
    record.returned = PF_Err_BAD_CALLBACK_PARAM;
  } else if (index != 0) {
    record.returned = PF_Err_INVALID_INDEX;  // the layer is the only layer parameter
  } else {
    // The whole render-resolution layer, whatever part was asked for.
    const PF_LRect whole = {0, 0, context->layer->width(), context->layer->height()};
    checkout_result->result_rect = whole;
    checkout_result->max_result_rect = whole;
    checkout_result->par = {1, 1};
    checkout_result->ref_width = whole.right;
    checkout_result->ref_height = whole.bottom;
  }
  Record(state, record);
  return record.returned;
}

PF_Err CheckoutLayerPixels(PF_ProgPtr effect_ref, A_long checkout_idL, PF_EffectWorld** pixels) {
  CommandContext* context = FindContext(effect_ref);
  if (!context) return PF_Err_BAD_CALLBACK_PARAM;
  Host::State& state = context->state;
  CallRecord record = NewCall("checkout_layer_pixels", checkout_idL);
  if (const CallFault* fault = NextFault(state, record.call))
    return ApplyCheckoutFault(state, record, *fault, pixels);
  if (!pixels) {
    record.returned = PF_Err_BAD_CALLBACK_PARAM;
  } else if (checkout_idL != 0 || !context->layer) {
    record.returned = PF_Err_INVALID_INDEX;  // only checkout 0 was made at pre-render
  } else {
    *pixels = context->layer->def();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.layerCheckouts.emplace(checkout_idL, context);
  }
  Record(state, record);
  return record.returned;
}

PF_Err CheckoutOutput(PF_ProgPtr effect_ref, PF_EffectWorld** output) {
  CommandContext* context = FindContext(effect_ref);
  if (!context) return PF_Err_BAD_CALLBACK_PARAM;
  Host::State& state = context->state;
  CallRecord record = NewCall("checkout_output");
  if (const CallFault* fault = NextFault(state, record.call))
    return ApplyCheckoutFault(state, record, *fault, output);
  if (!output) {
    record.returned = PF_Err_BAD_CALLBACK_PARAM;
  } else {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!context->output) {
      const PF_LRect& r = context->outputRect;
      const long long width = static_cast<long long>(r.right) - r.left;
      const long long height = static_cast<long long>(r.bottom) - r.top;
      constexpr long long kMax = std::numeric_limits<A_long>::max();
      if (width < 0 || height < 0 || width > kMax || height > kMax) {
        record.returned = PF_Err_BAD_CALLBACK_PARAM;
      } else {
        try {
          context->output = std::make_unique<World>(static_cast<A_long>(width),
                                                    static_cast<A_long>(height), context->depth);
          if (state.host.settings.outputFill)
            context->output->Fill(*state.host.settings.outputFill);
        } catch (const std::bad_alloc&) {
          record.returned = PF_Err_OUT_OF_MEMORY;
        } catch (const std::invalid_argument&) {
          record.returned = PF_Err_OUT_OF_MEMORY;
        }
      }
    }
    if (context->output) *output = context->output->def();
  }
  Record(state, record);
  return record.returned;
}

PF_Err CheckinLayerPixels(PF_ProgPtr effect_ref, A_long checkout_idL) {
  CommandContext* context = FindContext(effect_ref);
  if (!context) return PF_Err_BAD_CALLBACK_PARAM;
  Host::State& state = context->state;
  CallRecord record = NewCall("checkin_layer_pixels", checkout_idL);
  if (const CallFault* fault = NextFault(state, record.call))
    return ApplyFault(state, record, *fault);
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    auto [first, last] = state.layerCheckouts.equal_range(checkout_idL);
    while (first != last && first->second != context) ++first;
    if (first == last) {
      record.returned = PF_Err_BAD_CALLBACK_PARAM;  // not checked out
    } else {
      state.layerCheckouts.erase(first);
    }
  }
  Record(state, record);
  return record.returned;
}

}  // namespace host_runtime
