/*
 * Finds the effect module relative to the file this code was loaded from, using its own address.
 */
#include "module_location.h"

#include "host_runtime/module_location.h"

namespace prismdrifter_frei0r {

std::string EffectModulePath() {
  return host_runtime::RequireEffectModule(
      host_runtime::FileHolding(reinterpret_cast<const void*>(&EffectModulePath)),
      {"", "../", "../prismdrifter/"});
}

}  // namespace prismdrifter_frei0r
