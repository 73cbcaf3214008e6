// Loads the effect module into the host runtime and runs the commands that
// describe it: about, global setup and parameter setup.
#pragma once

#include <memory>
#include <string>

#include "host/effect_api.h"
#include "host_runtime/host.h"

namespace prismdrifter {

// The module beside the running executable (a build folder) or, failing
// that, where installing puts it: ../lib/prismdrifter/ from the executable's
// folder. Neither there: the path beside, for the error to name.
std::string DefaultModulePath();

struct ModuleSetup {
  std::unique_ptr<host_runtime::Host> host;  // holds the module and its AddedParams()
  std::string about;                         // the text written into return_msg
  A_u_long myVersion = 0;
  PF_OutFlags outFlags = 0;
  PF_OutFlags2 outFlags2 = 0;
  A_long numParams = 0;
};

// Throws UsageError when the module cannot be loaded or lacks an export, and
// ModuleError naming the code when registration or a setup command fails.
ModuleSetup SetUpModule(const std::string& modulePath);

// "512 (PF_Err_INTERNAL_STRUCT_DAMAGED)" for the codes the host names.
std::string DescribeCode(PF_Err code);

}  // namespace prismdrifter
