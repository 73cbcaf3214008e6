// The module's two exports: registration, and the one entry point through
// which every command arrives.
#include <iterator>

#include "host/effect_api.h"
#include "shell/commands.h"
#include "shell/effect_identity.h"

#ifdef _WIN32
// A DLL exports what module_exports.def lists.
#define QZ_EXPORT extern "C"
#else
// Default visibility keeps the symbol exported even when the build hides the others, and C linkage
// keeps its name unmangled, so that the host can find it by the registered text.
#define QZ_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Changes the pointer's type without copying, so the text must outlive the use made of it; the
// constants passed here have static storage.
const A_u_char* Text(const char* text) { return reinterpret_cast<const A_u_char*>(text); }

using CommandHandler = PF_Err (*)(PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*);

// The Run adapters give handlers of different signatures one common type, so that a single table
// can hold them.
PF_Err RunAbout(PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
  return About(in, out);
}
PF_Err RunGlobalSetup(PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
  return GlobalSetup(in, out);
}
PF_Err RunParamsSetup(PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) {
  return ParamsSetup(in, out);
}
PF_Err RunRender(PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef* output, void*) {
  return Render(in, out, params, output);
}
// The type behind `extra` depends on the command, and the cast cannot check it: it is right only
// while this adapter stands at PF_Cmd_SMART_PRE_RENDER in the table.
PF_Err RunSmartPreRender(PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef*,
                         void* extra) {
  return SmartPreRender(in, out, params, static_cast<PF_PreRenderExtra*>(extra));
}
PF_Err RunSmartRender(PF_InData* in, PF_OutData* out, PF_ParamDef** params, PF_LayerDef*,
                      void* extra) {
  return SmartRender(in, out, params, static_cast<PF_SmartRenderExtra*>(extra));
}

// Commands 0 to 24; a null entry is a command the effect leaves to the host.
constexpr CommandHandler kCommandTable[] = {
    RunAbout,                    // PF_Cmd_ABOUT
    RunGlobalSetup,              // PF_Cmd_GLOBAL_SETUP
    nullptr,           nullptr,  //
    RunParamsSetup,              // PF_Cmd_PARAMS_SETUP
    nullptr,           nullptr, nullptr, nullptr, nullptr, nullptr,
    RunRender,  // PF_Cmd_RENDER
    nullptr,           nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,           nullptr, nullptr, nullptr,
    nullptr,            //
    RunSmartPreRender,  // PF_Cmd_SMART_PRE_RENDER
    RunSmartRender,     // PF_Cmd_SMART_RENDER
};
// This fixes the table's length, not its order: a handler moved by one place still compiles and
// answers the wrong command.
static_assert(std::size(kCommandTable) == PF_Cmd_SMART_RENDER + 1, "one entry per command");

}  // namespace

QZ_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr,
                                          PF_PluginDataCB2 inPluginDataCallBackPtr,
                                          struct SPBasicSuite* /*inSPBasicSuitePtr*/,
                                          const char* /*inHostName*/,
                                          const char* /*inHostVersion*/) {
  // The registered entry point name must equal the exported function's name, EffectMain. The
  // callback's own result is returned to the host.
  return inPluginDataCallBackPtr(inPtr, Text(kEffectName), Text(kEffectMatchName),
                                 Text(kEffectCategory), Text(kEntryPointName), PF_Kind_EFFECT,
                                 PF_AE_PLUG_IN_VERSION, PF_AE_PLUG_IN_SUBVERS,
                                 kRegistrationReserved, Text(kSupportAddress));
}

QZ_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                            PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
  // Tested before indexing: -1 and 25 both return here, as success. The size is cast to the signed
  // command type so that both sides compare as signed.
  if (cmd < 0 || cmd >= static_cast<PF_Cmd>(std::size(kCommandTable))) return PF_Err_NONE;
  const CommandHandler handler = kCommandTable[cmd];
  if (!handler) return PF_Err_NONE;
  // The one place where failures thrown from below become the host's code.
  try {
    return handler(in_data, out_data, params, output, extra);
  } catch (PF_Err code) {
    // By the time a code arrives here, unwinding has destroyed the handlers' locals, so an
    // AEGP_SuiteHandler has released its suites.
    return code;
  } catch (...) {
    // Takes everything else, std::bad_alloc included, because no exception may cross the C
    // boundary into the host.
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}
