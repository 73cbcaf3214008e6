// The host runtime: loads an effect module and plays the host's part for it
// (registration, commands, the basic suite and the suites and callbacks the
// effect uses, a threaded pixel iteration), with a fault plan that can refuse
// or fail any call so that tests can drive every failure path.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/effect_api.h"
#include "host/smart_render.h"
#include "host/suites.h"
#include "host_runtime/keyframes.h"
#include "host_runtime/world.h"

namespace host_runtime {

// A module that cannot be opened or lacks an export.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The ten values the module handed to the registration callback.
struct Registration {
  bool called = false;
  PF_Err result = PF_Err_NONE;  // what PluginDataEntryFunction2 returned
  const void* pluginData = nullptr;
  std::string name, matchName, category, entryPoint, support;
  A_long kind = 0, apiMajor = 0, apiMinor = 0, reserved = 0;
};

// Callback names a fault can target: "add_param", "checkout_param",
// "checkin_param", "checkout_layer", "checkout_layer_pixels",
// "checkout_output", "checkin_layer_pixels", "PF_GetPixelFormat", "iterate".
struct CallFault {
  enum class Throw { kNone, kIntCode, kOther };
  std::string call;
  int nth = 0;                  // 1-based call of that name that fails; 0 = every call
                                // (counted from the host's creation or ClearLog)
  PF_Err code = PF_Err_NONE;    // returned instead of doing the work (0: do nothing, return 0);
                                // a faulted checkout leaves its out pointer as the module set it
  bool noWorld = false;         // checkouts: answer `code` but hand back no world
  Throw throws = Throw::kNone;  // throw `code` as a PF_Err, or a std::runtime_error
};

struct FaultPlan {
  bool nullBasicSuite = false;          // in_data->pica_basicP = nullptr
  std::set<std::string> refusedSuites;  // AcquireSuite answers an error and no suite
  std::vector<CallFault> calls;
  std::map<A_long, PF_Err> failedParamCheckouts;      // parameter index -> code
  bool withholdPreRenderData = false;                 // smart render gets a null pre_render_data
  std::optional<PF_PixelFormat> reportedPixelFormat;  // PF_GetPixelFormat answers this code
};

// The fewest pixels worth handing to a thread of their own: fewer are done
// sooner by the threads already at it than another wakes for them. For a
// host program's own work on a frame's rows, too.
constexpr long long kFewestThreadPixels = 32768;

struct Settings {
  // Iteration threads; 0 = one per core this process may run on, but none
  // for fewer than kFewestThreadPixels pixels each.
  int threads = 0;
  // Called from the iteration (any thread, serialised) as rows complete:
  // current runs from progress_base to progress_final.
  std::function<void(A_long current, A_long total)> progress;
  // What a smart render's output world holds when handed out (zero when
  // unset), so that a test can tell an untouched world from a drawn one.
  std::optional<Argb> outputFill;
  // Called on an iteration's thread as soon as it has done a band of the
  // destination's rows (`done`: the band's rows, the iterated columns) and
  // every pixel function of the band returned no error: a host program takes
  // the rows while they are in that thread's caches (with a hook, one thread
  // runs its iteration in bands too). Must not throw.
  std::function<void(const PF_EffectWorld& destination, const PF_Rect& done)> rowsDone;
  // Keep every call and suite acquisition for Calls() and SuiteLog(). The log
  // grows with every frame, so a host that renders for hours (a video filter,
  // a frame range) turns it off; fault plans count calls either way.
  bool keepCallLog = true;
  // Set (from any thread) to stop the render under way, as a user's abort
  // would: the abort callback answers PF_Interrupt_CANCEL from then on, and
  // an iteration stops at its next row and returns that code. Unset: never.
  std::shared_ptr<const std::atomic<bool>> abortRequest;
};

// What one render asks beyond the host's settings, for a host program that
// renders several frames at once on one host (whose settings all of them
// share). Members left empty leave the settings' in force.
struct RenderHooks {
  // In place of Settings::rowsDone for this render.
  std::function<void(const PF_EffectWorld& destination, const PF_Rect& done)> rowsDone;
  // Asked on the thread that called the render, and on it alone: before
  // each row it iterates and when the module calls the abort callback. True
  // stops the render as Settings::abortRequest does. For a host program
  // whose own abort check answers only on its render thread. Must not throw.
  std::function<bool()> abortWanted;
};

// How many threads an iteration of rows x width pixels runs on, of `cores`
// (CoresAvailable() for the host's own iterations): settings.threads when
// set (never more than the rows); when left to the host, one per core, but
// none with fewer than kFewestThreadPixels to do, nor, once an iteration on
// this host has shown what a pixel costs (secondsPerPixel above 0), with
// less than a millisecond of work.
int IterationThreads(const Settings& settings, A_long rows, A_long width, double secondsPerPixel,
                     int cores);

// What the host knows about the layer and the time of one render.
struct Frame {
  A_long fullWidth = 0;  // the layer at full resolution: in_data->width / height
  A_long fullHeight = 0;
  PF_RationalScale downsampleX{1, 1};
  PF_RationalScale downsampleY{1, 1};
  A_long currentTime = 0;
  A_long timeStep = 1;
  A_u_long timeScale = 24;
};

// A parameter as the module added it, copied during the add call.
struct AddedParam {
  PF_ParamDef def;    // namesptr of a popup is cleared; see items
  std::string items;  // a popup's item text, as given ("Add|Negative Add")
};

// One call the module made into the host, for tests to inspect.
struct CallRecord {
  std::string call;       // as in CallFault::call
  A_long index = 0;       // parameter index (checkin_param: the one checked out), checkout id
  A_long checkoutId = 0;  // checkout_layer's checkout id
  A_long whatTime = 0;
  A_long timeStep = 0;
  A_u_long timeScale = 0;
  PF_RenderRequest request{};  // checkout_layer's request
  PF_ParamDef def{};           // add_param's record as passed (a popup's namesptr cleared)
  PF_Err returned = PF_Err_NONE;
};

// The parameter values the host stores, index 0 (the layer) to 15.
using ParamValues = std::vector<PF_ParamDef>;

struct SmartResult {
  PF_Err preRenderErr = PF_Err_NONE;
  PF_PreRenderOutput preRender{};  // as the module left it (pre_render_data already deleted)
  bool preRenderDataDeleted = false;
  PF_Err renderErr = PF_Err_NONE;
  bool rendered = false;          // false when pre-render failed or its result rectangle was empty
  std::unique_ptr<World> output;  // result_rect's size, when rendered
};

class Host {
 public:
  Host();  // no module: serves suites and callbacks to code driven directly
  explicit Host(const std::string& modulePath);  // throws LoadError
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  FaultPlan faults;
  Settings settings;

  const Registration& registration() const;

  // Registration again (the constructor already ran it once).
  PF_Err Register();

  // An in_data with the host's callbacks, basic suite (unless the fault plan
  // withholds it) and effect_ref, for the given frame.
  PF_InData MakeInData(const Frame& frame = {});

  // Sends one command through EffectMain with this host serving the call.
  PF_Err Send(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params,
              PF_LayerDef* output, void* extra);

  PF_Err About(PF_OutData& out);
  PF_Err GlobalSetup(PF_OutData& out);
  PF_Err ParamsSetup(PF_OutData& out);  // records AddedParams()
  const std::vector<AddedParam>& AddedParams() const;

  // The stored values at their defaults for a frame: index 0 is the layer,
  // 1.. the added parameters; a point's percentage defaults become 16.16
  // render pixels, llround(pct / 100 * full size * num / den * 65536).
  ParamValues DefaultValues(const Frame& frame) const;

  // Plain render: params[0] holds `input`, which is the render-resolution layer.
  // With `keys`, the animated parameters hold their values at the frame's time,
  // in params and in checkout_param alike (std::invalid_argument for keys that
  // CheckKeys refuses or a frame time scale of 0).
  PF_Err RenderPlain(const Frame& frame, const ParamValues& values, World& input, World& output,
                     const ParamKeys& keys = {}, const RenderHooks& hooks = {});

  // Smart pre-render with `request`, then smart render into a new world of the
  // result rectangle's size at `depth`, then the pre-render data's deleter.
  // `layer` is the whole render-resolution layer that checkout_layer delivers.
  // checkout_param answers each animated parameter at the time it names.
  SmartResult RenderSmart(const Frame& frame, const ParamValues& values, World& layer,
                          const PF_LRect& request, Depth depth, const ParamKeys& keys = {},
                          const RenderHooks& hooks = {});

  // The most threads one iteration on this host ran on since the last call
  // (0: none ran), which need not be settings.threads: a frame of few rows
  // or pixels runs on fewer. Starts the count again.
  int TakeIterationThreads();

  // Calls band(first, end) over rows [0, rows) of a frame `width` pixels
  // wide in the bands an iteration of it takes, on as many of the host's
  // iteration threads as it would use: for a host program's own work on
  // every row of a frame around its render. `band` must not throw.
  void RunInBands(A_long rows, A_long width, const std::function<void(A_long, A_long)>& band);

  // Bookkeeping for tests.
  int SuitesHeld() const;  // acquired and not yet released
  std::map<std::string, int> SuitesHeldByName() const;
  int ParamCheckoutsHeld() const;
  int LayerCheckoutsHeld() const;
  // Every call of a name CallFault targets (registration excepted), in order.
  std::vector<CallRecord> Calls() const;
  std::vector<std::string> SuiteLog() const;  // "acquire NAME V" / "release NAME V"
  void ClearLog();  // calls, suite log and the per-call counts of CallFault::nth

  // Where the stand-in keeps its own state, for its callbacks.
  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// Makes `host` the one serving calls on this thread for the scope's lifetime
// (the basic suite's functions carry no context). Host::Send does this itself;
// code that calls module functions directly opens one.
class CallScope {
 public:
  explicit CallScope(Host& host);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  Host* previous_;
};

}  // namespace host_runtime
