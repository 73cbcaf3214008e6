/*
 * Keeps an effect's settings and a pool of idle modules behind one mutex. Apply borrows a module
 * through HeldModule to check settings against its parameters before storing them; renders borrow
 * one the same way and work from the copy that Settings returns.
 */
#include "effect_state.h"

#include "module/param_values.h"

namespace prismdrifter_python {

EffectState::EffectState(std::string modulePath) : modulePath_(std::move(modulePath)) {}

void EffectState::Apply(const std::vector<prismdrifter::ParamSetting>& settings) {
  if (settings.empty()) return;
  HeldModule held(*this);
  host_runtime::Host& host = *held.setup().host;
  // As the command checks a frame range's settings before its first frame.
  host_runtime::Frame sample;
  sample.fullWidth = sample.fullHeight = 1;
  // Called for its exceptions: if one setting is bad, none of the batch is stored.
  prismdrifter::ResolveParams(host, settings, sample, prismdrifter::FrameRate{});
  // Must come after `held`, whose Acquire takes this same non-recursive mutex. Being declared
  // later, the guard is also gone before `held` calls Release.
  std::lock_guard<std::mutex> lock(mutex_);
  for (const prismdrifter::ParamSetting& setting : settings) {
    const size_t index = prismdrifter::FindParam(host.AddedParams(), setting.name, setting.origin);
    settings_.insert_or_assign(index, setting);
  }
}

std::vector<prismdrifter::ParamSetting> EffectState::Settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<prismdrifter::ParamSetting> settings;
  for (const auto& [index, setting] : settings_) settings.push_back(setting);
  return settings;
}

bool EffectState::HasKeys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [index, setting] : settings_) {
    if (!setting.constant) return true;
  }
  return false;
}

std::unique_ptr<prismdrifter::ModuleSetup> EffectState::Acquire() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<prismdrifter::ModuleSetup> setup = std::move(idle_.back());
      idle_.pop_back();
      return setup;
    }
  }
  // Set up outside the lock, so a slow load does not hold up other threads.
  return std::make_unique<prismdrifter::ModuleSetup>(prismdrifter::SetUpModule(modulePath_));
}

void EffectState::Release(std::unique_ptr<prismdrifter::ModuleSetup> setup) {
  if (!setup) return;
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(setup));
}

}  // namespace prismdrifter_python
