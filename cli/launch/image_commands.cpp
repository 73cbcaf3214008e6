// The entry point of prismdrifter_images.so, the part of the command that
// links the image library.
#include <type_traits>

#include "command_line/command_line.h"
#include "common/errors.h"
#include "files/interrupt_cleanup.h"
#include "launch/error_exit.h"
#include "launch/image_command_entry.h"
#include "module/module_setup.h"
#include "preview/preview_command.h"
#include "render/render_command.h"

namespace {

int RunImageCommand(int argc, char** argv) {
  using namespace prismdrifter;
  CommandLine line = ParseCommandLine(argc, argv);
  if (line.helpShown) return kExitSuccess;
  const std::string modulePath = line.modulePath.empty() ? DefaultModulePath() : line.modulePath;
  switch (line.command) {
    case Command::kRender:
      return RunRender(line.render, modulePath);
    case Command::kPreview:
      return RunPreview(line.preview, modulePath);
    default:
      throw UsageError("the image library cannot run this command");
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int prismdrifter_run_image_command(int argc,
                                                                                     char** argv) {
  // This library's own file registry is the one its writers use, so its
  // thread is the one to wait for interruptions. The executable starts none,
  // and no other thread exists yet.
  prismdrifter::HandleInterruptions();
  return prismdrifter::ExitCodeOf([&] { return RunImageCommand(argc, argv); });
}

// The type the executable calls it by.
static_assert(std::is_same_v<decltype(&prismdrifter_run_image_command), PrismdrifterImageCommand>);
