// `prismdrifter --version`: the command's version and the module's, as the
// module reports it.
#pragma once

#include <string>

#include "module/module_setup.h"

namespace prismdrifter {

// "prismdrifter 1.0.0": the version this command was built as.
std::string CommandVersionLine();

// "QZ Prismdrifter 1.0.0 (module /path/QZ_Prismdrifter.so)": the module's
// registered name and the version word its global setup answered, unpacked
// as the host packs it (stage and build shown before a release).
std::string ModuleVersionLine(const ModuleSetup& setup, const std::string& modulePath);

// The version word as "1.0.0" (a release) or "1.2.3 beta 4" (stage and build).
std::string VersionWordText(A_u_long word);

}  // namespace prismdrifter
