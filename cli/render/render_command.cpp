#include "render/render_command.h"

#include "render/sequence_render.h"
#include "render/still_render.h"

namespace prismdrifter {

int RunRender(const RenderOptions& options, const std::string& modulePath) {
  if (UsesSequence(options)) return RunSequence(options, modulePath);
  return RunStill(options, modulePath);
}

}  // namespace prismdrifter
