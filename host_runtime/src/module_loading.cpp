// Opening the module, its registration, and sending it commands.
#include <algorithm>
#include <mutex>

#include "host_state.h"
#include "platform_module.h"

namespace host_runtime {
namespace {

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string Text(const A_u_char* text) {
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// The module's plug-in data pointer is the host's Registration record.
PF_Err RegistrationCallback(PF_PluginDataPtr inPtr, const A_u_char* inNameZ,
                            const A_u_char* inMatchNameZ, const A_u_char* inCategoryZ,
                            const A_u_char* inEntryPointNameZ, A_long inPluginType,
                            A_long inPluginAPIVersionMajor, A_long inPluginAPIVersionMinor,
                            A_long inReservedInfo, const A_u_char* inSupportURLZ) {
  if (!inPtr) return PF_Err_BAD_CALLBACK_PARAM;
  Registration& reg = *reinterpret_cast<Registration*>(inPtr);
  reg.called = true;
  reg.pluginData = inPtr;
  reg.name = Text(inNameZ);
  reg.matchName = Text(inMatchNameZ);
  reg.category = Text(inCategoryZ);
  reg.entryPoint = Text(inEntryPointNameZ);
  reg.kind = inPluginType;
  reg.apiMajor = inPluginAPIVersionMajor;
  reg.apiMinor = inPluginAPIVersionMinor;
  reg.reserved = inReservedInfo;
  reg.support = Text(inSupportURLZ);
  return PF_Err_NONE;
}

constexpr char kHostName[] = "Stand-in host";
constexpr char kHostVersion[] = "1.0";

}  // namespace

Host::Host() : state_(std::make_unique<State>(*this)) {}

Host::Host(const std::string& modulePath) : Host() {
  std::string why;
  void* module = OpenModule(modulePath, why);
  if (!module) throw LoadError(OneLine("cannot load module " + modulePath + ": " + why));
  auto entry = reinterpret_cast<PF_PluginDataEntryFunction2Ptr>(
      ModuleExport(module, "PluginDataEntryFunction2"));
  auto effectMain = reinterpret_cast<PF_EffectMainPtr>(ModuleExport(module, "EffectMain"));
  if (!entry || !effectMain) {
    CloseModule(module);
    throw LoadError("module " + modulePath + " lacks the export " +
                    (entry ? "EffectMain" : "PluginDataEntryFunction2"));
  }
  state_->module = module;
  state_->entry = entry;
  state_->effectMain = effectMain;
  Register();
}

Host::~Host() {
  // The threads first: none may outlive the code they could still call.
  state_->pool.Stop();
  if (state_->module) CloseModule(state_->module);
}

const Registration& Host::registration() const { return state_->registration; }

PF_Err Host::Register() {
  if (!state_->entry) throw LoadError("no module loaded");
  CallScope scope(*this);
  Registration& reg = state_->registration;
  reg = Registration();
  reg.result = state_->entry(reinterpret_cast<PF_PluginDataPtr>(&reg), RegistrationCallback,
                             const_cast<SPBasicSuite*>(&kBasicSuite), kHostName, kHostVersion);
  return reg.result;
}

PF_Err Host::Send(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params,
                  PF_LayerDef* output, void* extra) {
  if (!state_->effectMain) throw LoadError("no module loaded");
  CallScope scope(*this);
  return state_->effectMain(cmd, in_data, out_data, params, output, extra);
}

PF_Err Host::About(PF_OutData& out) {
  PF_InData in = MakeInData();
  return Send(PF_Cmd_ABOUT, &in, &out, nullptr, nullptr, nullptr);
}

PF_Err Host::GlobalSetup(PF_OutData& out) {
  PF_InData in = MakeInData();
  return Send(PF_Cmd_GLOBAL_SETUP, &in, &out, nullptr, nullptr, nullptr);
}

PF_Err Host::ParamsSetup(PF_OutData& out) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->added.clear();
  }
  PF_InData in = MakeInData();
  return Send(PF_Cmd_PARAMS_SETUP, &in, &out, nullptr, nullptr, nullptr);
}

}  // namespace host_runtime
