/*
 * Loads an effect module into a host and takes it through registration, about, global setup and
 * parameter setup, in that order, copying the answers into one ModuleSetup. The first step that
 * fails throws, so a ModuleSetup that is returned has passed them all. A path that will not load
 * ends as a UsageError, while a module that loads and then fails ends as a ModuleError. The host
 * travels inside the result, because the declared parameters are read from it later.
 */
#include "module/module_setup.h"

#include <cstring>

#include "common/errors.h"
#include "host_runtime/module_location.h"

namespace prismdrifter {
namespace {

// A loader message may span lines; the command prints one.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

void Check(PF_Err code, const char* command) {
  if (code != PF_Err_NONE) {
    throw ModuleError(std::string("the module returned error code ") + DescribeCode(code) +
                      " for " + command);
  }
}

}  // namespace

// A code outside this list still gives a usable message: the bare number, without a name in
// brackets.
std::string DescribeCode(PF_Err code) {
  const char* name = nullptr;
  switch (code) {
    case PF_Err_OUT_OF_MEMORY:
      name = "PF_Err_OUT_OF_MEMORY";
      break;
    case PF_Err_INTERNAL_STRUCT_DAMAGED:
      name = "PF_Err_INTERNAL_STRUCT_DAMAGED";
      break;
    case PF_Err_INVALID_INDEX:
      name = "PF_Err_INVALID_INDEX";
      break;
    case PF_Err_UNRECOGNIZED_PARAM_TYPE:
      name = "PF_Err_UNRECOGNIZED_PARAM_TYPE";
      break;
    case PF_Err_INVALID_CALLBACK:
      name = "PF_Err_INVALID_CALLBACK";
      break;
    case PF_Err_BAD_CALLBACK_PARAM:
      name = "PF_Err_BAD_CALLBACK_PARAM";
      break;
    case PF_Interrupt_CANCEL:
      name = "PF_Interrupt_CANCEL";
      break;
    default:
      break;
  }
  std::string text = std::to_string(code);
  return name ? text + " (" + name + ")" : text;
}

namespace {

// Beside the executable (a build folder), or where installing puts it.
std::vector<std::string> DefaultModuleCandidates() {
  return host_runtime::EffectModuleCandidates(host_runtime::RunningExecutable(),
                                              {"", "../lib/prismdrifter/"});
}

}  // namespace

std::string DefaultModulePath() {
  return host_runtime::FirstReadableModule(DefaultModuleCandidates());
}

ModuleSetup SetUpModule(const std::string& modulePath) {
  ModuleSetup setup;
  // A name without a slash is a file here, not one for the loader to search.
  std::string path = modulePath.find('/') == std::string::npos ? "./" + modulePath : modulePath;
  // The loader gets the adjusted path, so "fx.so" is opened as "./fx.so"; the messages below keep
  // the path as it was given.
  try {
    setup.host = std::make_unique<host_runtime::Host>(path);
  } catch (const host_runtime::LoadError& e) {
    // The default that is nowhere: every place it was looked for.
    const std::string missing =
        modulePath == DefaultModulePath()
            ? host_runtime::MissingEffectModuleText(DefaultModuleCandidates())
            : std::string();
    // An empty `missing` leaves the loader's own reason, flattened to one line.
    throw UsageError(missing.empty() ? OneLine(e.what())
                                     : missing + "; --module names the module's file");
  }
  host_runtime::Host& host = *setup.host;
  host.settings.keepCallLog = false;  // a frame range can run for hours
  const host_runtime::Registration& registration = host.registration();
  if (!registration.called) {
    throw ModuleError("module " + modulePath + " did not register itself");
  }
  Check(registration.result, "registration");

  PF_OutData out{};
  Check(host.About(out), "about (command 0)");
  // strnlen stops at the array's end, so a text that fills return_msg without a terminating NUL is
  // not read past it.
  setup.about.assign(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));

  // Cleared before each command, so that an answer left by the one before cannot pass for this
  // one's.
  out = PF_OutData{};
  Check(host.GlobalSetup(out), "global setup (command 1)");
  setup.myVersion = out.my_version;
  setup.outFlags = out.out_flags;
  setup.outFlags2 = out.out_flags2;

  out = PF_OutData{};
  Check(host.ParamsSetup(out), "parameter setup (command 4)");
  setup.numParams = out.num_params;
  return setup;
}

}  // namespace prismdrifter
