// The host runtime's private state and the helpers its callbacks share.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host_runtime/host.h"
#include "worker_pool.h"

namespace host_runtime {

// What the host lends to one command: the effect_ref handed to the module
// points at one of these, so callbacks of renders running at once on one host
// never mix their values, layer or output.
struct CommandContext {
  explicit CommandContext(Host::State& owner);
  ~CommandContext();
  CommandContext(const CommandContext&) = delete;
  CommandContext& operator=(const CommandContext&) = delete;

  PF_ProgPtr Ref() { return reinterpret_cast<PF_ProgPtr>(this); }

  Host::State& state;
  const ParamValues* values = nullptr;  // what checkout_param hands out
  const ParamKeys* keys = nullptr;      // and, for animated ones, at the time asked
  World* layer = nullptr;               // checkout id 0, and the layer checkout_layer reports
  Depth depth = Depth::k8;              // of the output checkout_output creates
  PF_LRect outputRect{};                // its rectangle (the module's result_rect)
  std::unique_ptr<World> output;        // guarded by state.mutex
  const RenderHooks* hooks = nullptr;   // the render's own, if any
  std::thread::id caller;               // the thread that made the context
};

// The context behind an effect_ref, or null when it is not a live one.
CommandContext* FindContext(PF_ProgPtr effect_ref);

// The stand-in world a layer def belongs to (through reserved0), or null.
const World* FindWorld(const PF_LayerDef* def);

struct Host::State {
  explicit State(Host& owner) : host(owner), defaultContext(*this) {}

  Host& host;
  void* module = nullptr;
  PF_PluginDataEntryFunction2Ptr entry = nullptr;
  PF_EffectMainPtr effectMain = nullptr;
  Registration registration;

  mutable std::mutex mutex;  // guards everything below
  std::map<std::pair<std::string, A_long>, int> suitesHeld;
  std::vector<std::string> suiteLog;
  std::vector<CallRecord> calls;
  std::map<std::string, int> callCounts;  // for CallFault::nth
  std::vector<AddedParam> added;
  std::multimap<const PF_ParamDef*, A_long> paramCheckouts;     // record -> index
  std::multimap<A_long, const CommandContext*> layerCheckouts;  // checkout id -> render
  std::mutex progressMutex;                                     // serialises Settings::progress

  CommandContext defaultContext;  // effect_ref of MakeInData

  // Seconds of work a pixel took in the last iteration (0: none yet), for
  // the thread count of the next one.
  std::atomic<double> secondsPerPixel{0.0};
  // The most threads an iteration ran on since TakeIterationThreads last looked.
  std::atomic<int> iterationThreads{0};

  // Last, so that its threads are joined before anything else goes.
  WorkerPool pool;
};

// The state of the host serving this thread (CallScope), or null.
Host::State* CurrentState();

// Counts one call of `call` and answers the fault planned for it, or null.
const CallFault* NextFault(Host::State& state, const std::string& call);

// A faulted call: records it, then throws as planned or answers its code.
PF_Err ApplyFault(Host::State& state, CallRecord record, const CallFault& fault);

void Record(Host::State& state, const CallRecord& record);

// A record of one call of `call`, with the parameter index or checkout id it named.
CallRecord NewCall(const char* call, A_long index = 0);
// The same for a call that also names a time.
CallRecord NewTimedCall(const char* call, A_long index, A_long whatTime, A_long timeStep,
                        A_u_long timeScale);

// The host's tables of functions, handed to the module.
extern const SPBasicSuite kBasicSuite;
extern const PF_ANSICallbacksSuite1 kAnsiSuite;
extern const PF_WorldSuite2 kWorldSuite;
extern const PF_Iterate8Suite2 kIterate8Suite;
extern const PF_iterate16Suite2 kIterate16Suite;
extern const PF_iterateFloatSuite1 kIterateFloatSuite;

// Interact callbacks (in_data->inter).
PF_Err CheckoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_ParamDef* param);
PF_Err CheckinParam(PF_ProgPtr effect_ref, PF_ParamDef* param);
PF_Err AddParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
PF_Err Abort(PF_ProgPtr effect_ref);
PF_Err Progress(PF_ProgPtr effect_ref, A_long current, A_long total);

// Smart path callbacks.
PF_Err CheckoutLayer(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL,
                     const PF_RenderRequest* req, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_CheckoutResult* checkout_result);
PF_Err CheckoutLayerPixels(PF_ProgPtr effect_ref, A_long checkout_idL, PF_EffectWorld** pixels);
PF_Err CheckoutOutput(PF_ProgPtr effect_ref, PF_EffectWorld** output);
PF_Err CheckinLayerPixels(PF_ProgPtr effect_ref, A_long checkout_idL);

}  // namespace host_runtime
