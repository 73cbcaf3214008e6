// Fuzz target: the module loaded as a host loads it, driven through setup,
// parameters, smart pre-render and render, and plain render under a random
// fault plan over every host call. After each command: every suite released,
// every successful checkout checked in once (unless a thrown code ended the
// command, when the host releases the rest), every answer a code the host
// gave the module (or 512, 516), and an input the host did not lend never read.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "guarded_world.h"
#include "host_runtime/host.h"

namespace {

using host_runtime::CallFault;
using host_runtime::Depth;

const char* const kCalls[] = {"add_param",
                              "checkout_param",
                              "checkin_param",
                              "checkout_layer",
                              "checkout_layer_pixels",
                              "checkout_output",
                              "checkin_layer_pixels",
                              "PF_GetPixelFormat",
                              "iterate"};
const char* const kSuites[] = {"PF ANSI Suite", "PF World Suite", "PF Iterate8 Suite",
                               "PF iterate16 Suite", "PF iterateFloat Suite"};
const PF_Err kCodes[] = {PF_Err_NONE,
                         PF_Err_OUT_OF_MEMORY,
                         PF_Err_INTERNAL_STRUCT_DAMAGED,
                         PF_Err_INVALID_INDEX,
                         PF_Err_BAD_CALLBACK_PARAM,
                         PF_Interrupt_CANCEL,
                         -7};
const Depth kDepths[] = {Depth::k8, Depth::k16, Depth::k32};

PF_Err AnyCode(FuzzedDataProvider& data) {
  return data.ConsumeBool() ? data.PickValueInArray(kCodes) : data.ConsumeIntegral<PF_Err>();
}

host_runtime::FaultPlan AnyPlan(FuzzedDataProvider& data) {
  host_runtime::FaultPlan plan;
  plan.nullBasicSuite = data.ConsumeIntegralInRange<int>(0, 15) == 0;
  for (const char* suite : kSuites) {
    if (data.ConsumeIntegralInRange<int>(0, 7) == 0) plan.refusedSuites.insert(suite);
  }
  const int faults = data.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < faults; ++i) {
    CallFault fault;
    fault.call = data.PickValueInArray(kCalls);
    fault.nth = data.ConsumeIntegralInRange<int>(0, 16);
    fault.code = AnyCode(data);
    fault.noWorld = data.ConsumeBool();
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        // A thrown zero would look like a success in the call log.
        fault.throws = CallFault::Throw::kIntCode;
        if (fault.code == PF_Err_NONE) fault.code = PF_Err_OUT_OF_MEMORY;
        break;
      case 1:
        fault.throws = CallFault::Throw::kOther;
        if (fault.code == PF_Err_NONE) fault.code = PF_Err_OUT_OF_MEMORY;
        break;
      default:
        break;
    }
    plan.calls.push_back(fault);
  }
  const int failedParams = data.ConsumeIntegralInRange<int>(0, 2);
  for (int i = 0; i < failedParams; ++i) {
    plan.failedParamCheckouts[data.ConsumeIntegralInRange<A_long>(0, 16)] = AnyCode(data);
  }
  plan.withholdPreRenderData = data.ConsumeIntegralInRange<int>(0, 7) == 0;
  switch (data.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      plan.reportedPixelFormat = PF_PixelFormat_ARGB32;
      break;
    case 1:
      plan.reportedPixelFormat = PF_PixelFormat_ARGB64;
      break;
    case 2:
      plan.reportedPixelFormat = PF_PixelFormat_ARGB128;
      break;
    case 3:
      plan.reportedPixelFormat = data.ConsumeIntegral<PF_PixelFormat>();
      break;
    default:
      break;
  }
  return plan;
}

// Whether the plan faults the first call of `call` after a ClearLog.
bool FaultsFirstCall(const host_runtime::FaultPlan& plan, const std::string& call) {
  for (const CallFault& fault : plan.calls) {
    if (fault.call == call && fault.nth <= 1) return true;
  }
  return false;
}

int CountCalls(const std::vector<host_runtime::CallRecord>& calls, const std::string& call,
               bool onlySucceeded) {
  int count = 0;
  for (const host_runtime::CallRecord& record : calls) {
    if (record.call == call && (!onlySucceeded || record.returned == PF_Err_NONE)) ++count;
  }
  return count;
}

// What the module asked of the host, for the report of a failed check.
void PrintCalls(host_runtime::Host& host) {
  for (const host_runtime::CallRecord& record : host.Calls()) {
    std::fprintf(stderr, "  %s index %d -> %d\n", record.call.c_str(),
                 static_cast<int>(record.index), static_cast<int>(record.returned));
  }
  for (const CallFault& fault : host.faults.calls) {
    std::fprintf(stderr, "  fault %s nth %d code %d noWorld %d throws %d\n", fault.call.c_str(),
                 fault.nth, static_cast<int>(fault.code), fault.noWorld,
                 static_cast<int>(fault.throws));
  }
}

// One command's answer: success, a code some host call answered, or the
// module's own two.
void CheckAnswer(host_runtime::Host& host, PF_Err answer) {
  if (answer == PF_Err_NONE || answer == PF_Err_INTERNAL_STRUCT_DAMAGED ||
      answer == PF_Err_BAD_CALLBACK_PARAM)
    return;
  for (const host_runtime::CallRecord& record : host.Calls()) {
    if (record.returned == answer) return;
  }
  PrintCalls(host);
  fuzz::Fail("the module answered a code no host call gave it");
}

// Whether a code was thrown through the command: a throwing fault that was
// reached, or a suite the handler could not get.
bool EndedByThrow(host_runtime::Host& host, PF_Err answer) {
  const host_runtime::FaultPlan& plan = host.faults;
  if (answer == PF_Err_BAD_CALLBACK_PARAM && (plan.nullBasicSuite || !plan.refusedSuites.empty()))
    return true;
  const std::vector<host_runtime::CallRecord> calls = host.Calls();
  for (const CallFault& fault : plan.calls) {
    if (fault.throws == CallFault::Throw::kNone) continue;
    const int made = CountCalls(calls, fault.call, false);
    if (made >= std::max(fault.nth, 1)) return true;
  }
  return false;
}

// Every suite came back, and every successful checkout was checked in once.
// When a code was thrown through the command, no check-in runs on the way
// out (the host releases what is left), but none is ever made for nothing.
void CheckGivenBack(host_runtime::Host& host, bool thrown) {
  const std::vector<host_runtime::CallRecord> calls = host.Calls();
  const int paramCheckins = CountCalls(calls, "checkin_param", false);
  const int paramCheckouts = CountCalls(calls, "checkout_param", true);
  const int layerCheckins = CountCalls(calls, "checkin_layer_pixels", false);
  const int layerCheckouts = CountCalls(calls, "checkout_layer_pixels", true);
  const bool balanced = thrown ? paramCheckins <= paramCheckouts && layerCheckins <= layerCheckouts
                               : paramCheckins == paramCheckouts && layerCheckins == layerCheckouts;
  if (host.SuitesHeld() != 0 || !balanced) PrintCalls(host);
  if (host.SuitesHeld() != 0) fuzz::Fail("a suite was not released");
  if (!balanced) fuzz::Fail("checkouts and check-ins do not match");
}

host_runtime::Host& LoadedHost() {
  static host_runtime::Host host(PRISMDRIFTER_MODULE_PATH);
  return host;
}

// Makes the layer's pixels unreadable while the host has not lent them.
class UnlentPixels {
 public:
  UnlentPixels(host_runtime::World& world, bool unlent)
      : bytes_(world.Bytes().data()), size_(world.Bytes().size()), unlent_(unlent) {
    if (unlent_) FUZZ_POISON(bytes_, size_);
  }
  ~UnlentPixels() {
    if (unlent_) FUZZ_UNPOISON(bytes_, size_);
  }

 private:
  const unsigned char* bytes_;
  size_t size_;
  bool unlent_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  host_runtime::Host& host = LoadedHost();
  host.settings.threads = 1;
  const host_runtime::FaultPlan plan = AnyPlan(data);

  host_runtime::Frame frame;
  frame.fullWidth = data.ConsumeIntegralInRange<A_long>(0, 9);
  frame.fullHeight = data.ConsumeIntegralInRange<A_long>(0, 9);
  frame.downsampleX = {data.ConsumeIntegralInRange<A_long>(-1, 3),
                       data.ConsumeIntegralInRange<A_u_long>(0, 3)};
  frame.downsampleY = {data.ConsumeIntegralInRange<A_long>(-1, 3),
                       data.ConsumeIntegralInRange<A_u_long>(0, 3)};
  frame.timeStep = data.ConsumeIntegralInRange<A_long>(-1, 2);
  const Depth depth = data.PickValueInArray(kDepths);
  const PF_LRect request{
      data.ConsumeIntegralInRange<A_long>(-3, 9), data.ConsumeIntegralInRange<A_long>(-3, 9),
      data.ConsumeIntegralInRange<A_long>(-3, 12), data.ConsumeIntegralInRange<A_long>(-3, 12)};

  // Setup under the plan.
  host.faults = plan;
  host.ClearLog();
  PF_OutData out;
  for (int command = 0; command < 3; ++command) {
    std::memset(&out, 0, sizeof out);
    const PF_Err answer = command == 0   ? host.About(out)
                          : command == 1 ? host.GlobalSetup(out)
                                         : host.ParamsSetup(out);
    CheckAnswer(host, answer);
    CheckGivenBack(host, EndedByThrow(host, answer));
  }

  // The stored values come from a clean parameter setup.
  host.faults = host_runtime::FaultPlan{};
  std::memset(&out, 0, sizeof out);
  if (host.ParamsSetup(out) != PF_Err_NONE) fuzz::Fail("clean parameter setup failed");
  const host_runtime::ParamValues values = host.DefaultValues(frame);
  const A_long layerWidth = data.ConsumeIntegralInRange<A_long>(0, 8);
  const A_long layerHeight = data.ConsumeIntegralInRange<A_long>(0, 8);
  host_runtime::World layer(layerWidth, layerHeight, depth);
  const size_t rowBytes = static_cast<size_t>(layerWidth) * host_runtime::PixelBytes(depth);
  for (A_long y = 0; y < layerHeight; ++y) {
    const std::vector<uint8_t> row = data.ConsumeBytes<uint8_t>(rowBytes);
    if (!row.empty()) std::memcpy(layer.Row(y), row.data(), row.size());
  }

  host.faults = plan;
  host.ClearLog();
  {
    UnlentPixels guard(layer, FaultsFirstCall(plan, "checkout_layer_pixels"));
    const host_runtime::SmartResult smart = host.RenderSmart(frame, values, layer, request, depth);
    CheckAnswer(host, smart.preRenderErr);
    CheckAnswer(host, smart.renderErr);
    if (smart.preRender.pre_render_data && !smart.preRenderDataDeleted)
      fuzz::Fail("pre-render data without its deleter");
    CheckGivenBack(host,
                   EndedByThrow(host, smart.preRenderErr) || EndedByThrow(host, smart.renderErr));
  }

  host.ClearLog();
  host_runtime::World output(layerWidth, layerHeight, depth);
  const PF_Err plain = host.RenderPlain(frame, values, layer, output);
  CheckAnswer(host, plain);
  CheckGivenBack(host, EndedByThrow(host, plain));

  host.faults = host_runtime::FaultPlan{};
  return 0;
}
