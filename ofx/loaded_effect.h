// The effect module inside the bundle, loaded into a host runtime of the
// plug-in's own and set up once: its parameters as controls and its about
// text. Instances hold it shared, so the module stays loaded while any of
// them renders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "host_runtime/host.h"

namespace prismdrifter_ofx {

struct LoadedEffect {
  std::unique_ptr<host_runtime::Host> host;  // renders of many frames may run on it at once
  std::vector<Control> controls;
  std::string about;
};

// The module file beside this plug-in's binary in the bundle.
std::string EffectModulePath();

// Loads and sets up the module at `modulePath`; null with `error` set when it
// cannot be loaded or refuses a setup command.
std::shared_ptr<LoadedEffect> LoadEffect(const std::string& modulePath, std::string& error);

}  // namespace prismdrifter_ofx
