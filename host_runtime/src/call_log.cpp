// The record of every callback call, the fault plan's matching of calls, and
// the live command contexts behind effect_ref.
#include <mutex>
#include <stdexcept>
#include <thread>

#include "host_state.h"
#include "live_objects.h"

namespace host_runtime {
namespace {

// One registry serves all hosts, since an effect_ref arrives with no word of which host it belongs
// to.
LiveObjects<CommandContext>& Contexts() {
  static Lasting<LiveObjects<CommandContext>> contexts;
  return contexts.get();
}

}  // namespace

// Only binds the reference to owner: a State builds its defaultContext while its own later members
// do not exist yet.
CommandContext::CommandContext(Host::State& owner)
    : state(owner), caller(std::this_thread::get_id()) {
  Contexts().Add(this);
}

CommandContext::~CommandContext() { Contexts().Remove(this); }

CommandContext* FindContext(PF_ProgPtr effect_ref) {
  if (!effect_ref) return nullptr;
  return Contexts().Find(reinterpret_cast<CommandContext*>(effect_ref));
}

// Calls count from 1 and are counted whether or not a fault matches. A fault with nth 0 hits each
// call of that name, one with nth 2 just the second; the first match in plan order wins. The
// answer points into the host's fault plan, which must not change while it is in use.
const CallFault* NextFault(Host::State& state, const std::string& call) {
  std::lock_guard<std::mutex> lock(state.mutex);
  const int nth = ++state.callCounts[call];
  for (const CallFault& fault : state.host.faults.calls)
    if (fault.call == call && (fault.nth == 0 || fault.nth == nth)) return &fault;
  return nullptr;
}

// Takes state.mutex itself, so a caller must have let go of it first.
void Record(Host::State& state, const CallRecord& record) {
  if (!state.host.settings.keepCallLog) return;
  std::lock_guard<std::mutex> lock(state.mutex);
  state.calls.push_back(record);
}

CallRecord NewCall(const char* call, A_long index) {
  CallRecord record;
  record.call = call;
  record.index = index;
  return record;
}

CallRecord NewTimedCall(const char* call, A_long index, A_long whatTime, A_long timeStep,
                        A_u_long timeScale) {
  CallRecord record = NewCall(call, index);
  record.whatTime = whatTime;
  record.timeStep = timeStep;
  record.timeScale = timeScale;
  return record;
}

PF_Err ApplyFault(Host::State& state, CallRecord record, const CallFault& fault) {
  record.returned = fault.code;
  // Recorded before the switch, so that a call that throws is logged too, with the planned code.
  Record(state, record);
  switch (fault.throws) {
    case CallFault::Throw::kIntCode:
      throw PF_Err(fault.code);
    case CallFault::Throw::kOther:
      throw std::runtime_error("fault plan: " + fault.call + " throws");
    case CallFault::Throw::kNone:
      break;
  }
  return fault.code;
}

std::vector<CallRecord> Host::Calls() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->calls;
}

// Counts checkouts, not distinct records: one record checked out twice counts as 2.
int Host::ParamCheckoutsHeld() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return static_cast<int>(state_->paramCheckouts.size());
}

int Host::LayerCheckoutsHeld() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return static_cast<int>(state_->layerCheckouts.size());
}

void Host::ClearLog() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->calls.clear();
  state_->suiteLog.clear();
  // Fault counting starts again at 1, so a fault with nth 1 strikes once more. Held suites and
  // checkouts are left alone, as they are still owed back.
  state_->callCounts.clear();
}

}  // namespace host_runtime
