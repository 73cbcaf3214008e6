// Where the Python module finds the effect module it drives.
#pragma once

#include <string>

namespace prismdrifter_python {

// QZ_Prismdrifter.so beside this extension's own file (a build folder) or,
// failing that, in ../../prismdrifter/ (installed: lib/python3.X/dist-packages
// and lib/prismdrifter). Throws host_runtime::LoadError naming both when
// neither holds it.
std::string EffectModulePath();

}  // namespace prismdrifter_python
