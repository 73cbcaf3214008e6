// Where the filter finds the effect module it drives.
#pragma once

#include <string>

namespace prismdrifter_frei0r {

// QZ_Prismdrifter.so beside the filter's own file or, failing that, in the
// folder above it (the build puts the filter in bin/frei0r/, the module in
// bin/), or in ../prismdrifter/ (installed: lib/frei0r-1/ and
// lib/prismdrifter/). Throws host_runtime::LoadError naming every one when
// none holds it.
std::string EffectModulePath();

}  // namespace prismdrifter_frei0r
