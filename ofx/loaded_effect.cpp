#include "loaded_effect.h"

#include <dlfcn.h>

#include <cstring>

#include "host_runtime/thread_setting.h"

namespace prismdrifter_ofx {

std::string EffectModulePath() {
  Dl_info info{};
  std::string folder = "./";
  if (dladdr(reinterpret_cast<void*>(&EffectModulePath), &info) && info.dli_fname) {
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos) folder = file.substr(0, slash + 1);
  }
  return folder + "QZ_Prismdrifter.so";
}

std::shared_ptr<LoadedEffect> LoadEffect(const std::string& modulePath, std::string& error) {
  auto effect = std::make_shared<LoadedEffect>();
  try {
    effect->host = std::make_unique<host_runtime::Host>(modulePath);
  } catch (const host_runtime::LoadError& e) {
    error = e.what();
    return nullptr;
  }
  host_runtime::Host& host = *effect->host;
  host.settings.keepCallLog = false;  // a host renders for hours
  host.settings.threads = host_runtime::ThreadsFromEnvironment("prismdrifter (OpenFX)");
  const host_runtime::Registration& registration = host.registration();
  PF_Err err = registration.called ? registration.result : PF_Err_INTERNAL_STRUCT_DAMAGED;
  PF_OutData out{};
  if (err == PF_Err_NONE) err = host.About(out);
  effect->about.assign(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
  for (char& c : effect->about) {
    if (c == '\r') c = '\n';
  }
  out = PF_OutData{};
  if (err == PF_Err_NONE) err = host.GlobalSetup(out);
  out = PF_OutData{};
  if (err == PF_Err_NONE) err = host.ParamsSetup(out);
  if (err != PF_Err_NONE) {
    error = "the effect module " + modulePath + " did not set itself up (code " +
            std::to_string(err) + ")";
    return nullptr;
  }
  effect->controls = ControlsOf(host.AddedParams());
  return effect;
}

}  // namespace prismdrifter_ofx
