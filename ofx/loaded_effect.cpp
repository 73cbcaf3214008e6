/*
 * Loads the effect module into a host runtime, takes it through its setup commands in order and
 * turns the parameters it adds into controls. A failed load or command ends in null and an error
 * text.
 */
#include "loaded_effect.h"

#include <cstring>

#include "host_runtime/module_location.h"
#include "host_runtime/thread_setting.h"

namespace prismdrifter_ofx {

std::string EffectModulePath() {
  // The address of this very function identifies the binary that contains it, so the search starts
  // from the plug-in and not from the host application.
  return host_runtime::FindEffectModule(
      host_runtime::FileHolding(reinterpret_cast<const void*>(&EffectModulePath)), {""});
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
  // The first error sticks: each later command runs only while `err` is still none, and each
  // starts with a cleared `out`.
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
