// Where the Python module finds the effect module it drives.
#pragma once

#include <string>

namespace prismdrifter_python {

// QZ_Prismdrifter.so beside this extension's own file (a build folder) or,
// failing that, in ../../prismdrifter/ (installed: lib/python3.X/dist-packages
// and lib/prismdrifter). The first candidate when neither exists, so that the
// load error names it.
std::string EffectModulePath();

}  // namespace prismdrifter_python
