// The two commands that answer without touching pixels.
#include "host/suite_handler.h"
#include "shell/commands.h"
#include "shell/effect_identity.h"

// A missing suite leaves here as a thrown code, which EffectMain turns into the return value.
PF_Err About(PF_InData* in_data, PF_OutData* out_data) {
  const AEGP_SuiteHandler suites(in_data->pica_basicP);
  // The format takes exactly three ints, in this order; the kept suite is released when suites
  // leaves scope.
  suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, kAboutFormat, kMajorVersion,
                                        kMinorVersion, kBugVersion);
  return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_InData* /*in_data*/, PF_OutData* out_data) {
  out_data->my_version = kEffectVersion;
  out_data->out_flags = 0;
  out_data->out_flags2 = kEffectOutFlags2;
  return PF_Err_NONE;
}
