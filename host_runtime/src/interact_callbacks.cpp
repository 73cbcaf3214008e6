// The interact callbacks of in_data->inter: adding parameters at setup,
// checking parameter values out (animated ones at the time asked) and in at
// render time.
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "host_state.h"

namespace host_runtime {
namespace {

// A byte-exact copy; a popup's item text pointer is not kept, since the
// module's text need not outlive the call.
PF_ParamDef CopyWithoutNames(const PF_ParamDef& def) {
  PF_ParamDef copy;
  std::memcpy(&copy, &def, sizeof copy);
  if (copy.param_type == PF_Param_POPUP) copy.u.pd.u.namesptr = nullptr;
  return copy;
}

// The keys of an animated parameter of this render, or null.
const std::vector<ParamKey>* KeysOf(const CommandContext& context, A_long index) {
  if (!context.keys) return nullptr;
  const auto it = context.keys->find(index);
  // An empty list of keys counts as not animated, so CheckoutParam hands out the plain value.
  return it == context.keys->end() || it->second.empty() ? nullptr : &it->second;
}

}  // namespace

// The index is only logged; the parameters are kept in the order of the calls. A null def is still
// counted, open to a planned fault and logged before it is refused.
PF_Err AddParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def) {
  CommandContext* context = FindContext(effect_ref);
  if (!context) return PF_Err_BAD_CALLBACK_PARAM;
  Host::State& state = context->state;
  CallRecord record = NewCall("add_param", index);
  if (def) record.def = CopyWithoutNames(*def);
  if (const CallFault* fault = NextFault(state, record.call))
    return ApplyFault(state, record, *fault);
  if (!def) {
    record.returned = PF_Err_BAD_CALLBACK_PARAM;
    Record(state, record);
    return record.returned;
  }
  // The module reuses its record as soon as the call returns: copy it now.
  AddedParam added;
  added.def = record.def;
  // Taken from def, because the copy in record.def has had this pointer cleared.
  if (def->param_type == PF_Param_POPUP && def->u.pd.u.namesptr) added.items = def->u.pd.u.namesptr;
  {
    // The block ends the lock before Record, which takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.added.push_back(std::move(added));
  }
  Record(state, record);
  return PF_Err_NONE;
}

// The checks run in order: planned call fault, planned failure of this index, null record, index
// out of range. With three values, indexes 0 to 2 pass while -1 and 3 give PF_Err_INVALID_INDEX.
// Only a successful checkout is noted as held, but each outcome is logged.
PF_Err CheckoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_ParamDef* param) {
  CommandContext* context = FindContext(effect_ref);
  if (!context) return PF_Err_BAD_CALLBACK_PARAM;
  Host::State& state = context->state;
  CallRecord record = NewTimedCall("checkout_param", index, what_time, time_step, time_scale);
  if (const CallFault* fault = NextFault(state, record.call))
    return ApplyFault(state, record, *fault);
  const auto& failed = state.host.faults.failedParamCheckouts;
  if (const auto it = failed.find(index); it != failed.end()) {
    record.returned = it->second;
  } else if (!param) {
    record.returned = PF_Err_BAD_CALLBACK_PARAM;
  } else if (!context->values || index < 0 ||
             static_cast<size_t>(index) >= context->values->size()) {
    record.returned = PF_Err_INVALID_INDEX;
  } else if (const std::vector<ParamKey>* keys = KeysOf(*context, index)) {
    // Only animated parameters need a valid time; for the others the time is logged and otherwise
    // ignored.
    if (time_scale == 0) {
      record.returned = PF_Err_BAD_CALLBACK_PARAM;  // no time to answer for
    } else {
      *param = ValueAt((*context->values)[static_cast<size_t>(index)], *keys,
                       HostTime{what_time, time_scale});
      std::lock_guard<std::mutex> lock(state.mutex);
      state.paramCheckouts.emplace(param, index);
    }
  } else {
    std::memcpy(param, &(*context->values)[static_cast<size_t>(index)], sizeof *param);
    // Index 0 is the input layer: this render's own layer replaces whatever the stored value held.
    // The def is copied, not the pixels it points to.
    if (index == 0 && context->layer) {
      param->param_type = PF_Param_LAYER;
      param->u.ld = *context->layer->def();
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    // The record's address is the key, so the module must check in the same PF_ParamDef it checked
    // out into.
    state.paramCheckouts.emplace(param, index);
  }
  Record(state, record);
  return record.returned;
}

PF_Err CheckinParam(PF_ProgPtr effect_ref, PF_ParamDef* param) {
  CommandContext* context = FindContext(effect_ref);
  if (!context) return PF_Err_BAD_CALLBACK_PARAM;
  Host::State& state = context->state;
  // The index stays -1 in the log when the record is not checked out.
  CallRecord record = NewCall("checkin_param", -1);
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    // Looked up ahead of the fault check so that a faulted check-in is also logged with its index.
    // Such a check-in leaves the checkout held.
    const auto it = state.paramCheckouts.find(param);
    if (it != state.paramCheckouts.end()) record.index = it->second;
  }
  if (const CallFault* fault = NextFault(state, record.call))
    return ApplyFault(state, record, *fault);
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    // Searched again because the mutex was released for NextFault, and another thread may have
    // erased the entry meanwhile.
    const auto it = state.paramCheckouts.find(param);
    if (it == state.paramCheckouts.end()) {
      record.returned = PF_Err_BAD_CALLBACK_PARAM;  // never checked out
    } else {
      // Erasing by iterator gives back one checkout; erasing by key would drop every checkout made
      // into this record.
      state.paramCheckouts.erase(it);
    }
  }
  Record(state, record);
  return record.returned;
}

// Neither logged nor counted for the fault plan. The settings' flag is read on whichever thread
// asks, while the render's own hook runs only on the thread that made the context; elsewhere the
// hook counts as not wanting an abort.
PF_Err Abort(PF_ProgPtr effect_ref) {
  const CommandContext* context = FindContext(effect_ref);
  if (!context) return PF_Err_BAD_CALLBACK_PARAM;
  const std::atomic<bool>* request = context->state.host.settings.abortRequest.get();
  if (request && request->load()) return PF_Interrupt_CANCEL;
  const RenderHooks* hooks = context->hooks;
  const bool wanted = hooks && hooks->abortWanted &&
                      std::this_thread::get_id() == context->caller && hooks->abortWanted();
  return wanted ? PF_Interrupt_CANCEL : PF_Err_NONE;
}

PF_Err Progress(PF_ProgPtr effect_ref, A_long current, A_long total) {
  CommandContext* context = FindContext(effect_ref);
  if (!context) return PF_Err_BAD_CALLBACK_PARAM;
  Host::State& state = context->state;
  // A mutex apart from state.mutex, so the progress function may call Host methods that lock the
  // state, such as Calls. Calling back into Progress from it would deadlock.
  std::lock_guard<std::mutex> lock(state.progressMutex);
  if (state.host.settings.progress) state.host.settings.progress(current, total);
  return PF_Err_NONE;
}

// A reference to the live list, read without the mutex: a later add_param can move its elements,
// so use it once setup is over.
const std::vector<AddedParam>& Host::AddedParams() const { return state_->added; }

}  // namespace host_runtime
