// What an Effect holds: settings (constants and keys by parameter) and loaded
// copies of the module, one per render running at once, since a host runtime
// serves one render at a time and hosts share nothing.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "module/module_setup.h"
#include "module/param_keys.h"

namespace prismdrifter_python {

class EffectState {
 public:
  explicit EffectState(std::string modulePath);

  // Checks the settings' names and values (at full resolution) and keeps them,
  // each replacing an earlier one of its parameter. Throws UsageError.
  void Apply(const std::vector<prismdrifter::ParamSetting>& settings);
  std::vector<prismdrifter::ParamSetting> Settings() const;
  bool HasKeys() const;

  // A set-up module no other render is using; hand it back with Release.
  // Throws UsageError or ModuleError when the module cannot be set up.
  std::unique_ptr<prismdrifter::ModuleSetup> Acquire();
  void Release(std::unique_ptr<prismdrifter::ModuleSetup> setup);

  const std::string& modulePath() const { return modulePath_; }

 private:
  const std::string modulePath_;
  mutable std::mutex mutex_;                               // guards what follows
  std::map<size_t, prismdrifter::ParamSetting> settings_;  // by parameter index
  std::vector<std::unique_ptr<prismdrifter::ModuleSetup>> idle_;
};

// Holds a module for the scope of one render.
class HeldModule {
 public:
  explicit HeldModule(EffectState& state) : state_(state), setup_(state.Acquire()) {}
  ~HeldModule() { state_.Release(std::move(setup_)); }
  HeldModule(const HeldModule&) = delete;
  HeldModule& operator=(const HeldModule&) = delete;
  prismdrifter::ModuleSetup& setup() { return *setup_; }

 private:
  EffectState& state_;
  std::unique_ptr<prismdrifter::ModuleSetup> setup_;
};

}  // namespace prismdrifter_python
