// prismdrifter: describes the QZ Prismdrifter module and renders images with
// it through the stand-in host.
#include <signal.h>

#include <iostream>
#include <new>

#include "command_line/command_line.h"
#include "common/errors.h"
#include "files/interrupt_cleanup.h"
#include "files/standard_streams.h"
#include "module/describe_output.h"
#include "module/module_setup.h"
#include "module/version_text.h"
#include "preview/preview_command.h"
#include "render/render_command.h"

namespace {

int Run(int argc, char** argv) {
  using namespace prismdrifter;
  CommandLine line = ParseCommandLine(argc, argv);
  if (line.helpShown) return kExitSuccess;
  std::string modulePath = line.modulePath.empty() ? DefaultModulePath() : line.modulePath;
  switch (line.command) {
    case Command::kVersion:
      WriteToStandardOutput(CommandVersionLine() + "\n");
      WriteToStandardOutput(ModuleVersionLine(SetUpModule(modulePath), modulePath) + "\n");
      return kExitSuccess;
    case Command::kDescribe: {
      ModuleSetup setup = SetUpModule(modulePath);
      WriteToStandardOutput(line.json ? DescribeJson(setup) : DescribeText(setup));
      return kExitSuccess;
    }
    case Command::kParams:
      WriteToStandardOutput(ParamsTable(SetUpModule(modulePath)));
      return kExitSuccess;
    case Command::kRender:
      return RunRender(line.render, modulePath);
    case Command::kPreview:
      return RunPreview(line.preview, modulePath);
  }
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // First, before any thread exists: the interrupted command removes its
  // temporary files.
  prismdrifter::HandleInterruptions();
  // A closed pipe on standard output is a write error reported like any
  // other, not a silent death that would leave temporary files.
  signal(SIGPIPE, SIG_IGN);
  try {
    return Run(argc, argv);
  } catch (const prismdrifter::UsageError& e) {
    std::cerr << "prismdrifter: " << e.what() << "\n";
    return prismdrifter::kExitUsage;
  } catch (const prismdrifter::ModuleError& e) {
    std::cerr << "prismdrifter: " << e.what() << "\n";
    return prismdrifter::kExitModuleError;
  } catch (const std::bad_alloc&) {
    std::cerr << "prismdrifter: not enough memory for this image\n";
    return prismdrifter::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "prismdrifter: " << e.what() << "\n";
    return prismdrifter::kExitModuleError;
  }
}
