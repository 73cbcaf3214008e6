// prismdrifter: describes the QZ Prismdrifter module and renders images with
// it through the host runtime. Commands that only print run here; those that
// read or write images run in prismdrifter_images.so, opened only for them.
#include <signal.h>

#include "command_line/command_line.h"
#include "common/errors.h"
#include "files/standard_streams.h"
#include "launch/error_exit.h"
#include "launch/image_command_entry.h"
#include "launch/image_library.h"
#include "module/describe_output.h"
#include "module/module_setup.h"
#include "module/version_text.h"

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
    default:
      // The library parses the line again and handles interruptions itself:
      // these commands make no temporary files, so nothing here waits for
      // signals, and it starts its waiting thread before any other exists.
#ifdef PRISMDRIFTER_IMAGE_COMMANDS_LINKED
      return prismdrifter_run_image_command(argc, argv);
#else
      return RunImageCommand(ImageLibraryPath(), argc, argv);
#endif
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output is a write error reported like any
  // other, not a silent death that would leave temporary files.
  signal(SIGPIPE, SIG_IGN);
  return prismdrifter::ExitCodeOf([&] { return Run(argc, argv); });
}
