/*
 * Settles the colour request and the thread count on a copy of the options, then hands that copy
 * to the sequence or the still render and returns its exit code.
 */
#include "render/render_command.h"

#include <OpenImageIO/imageio.h>

#include <iostream>

#include "host_runtime/thread_setting.h"
#include "images/colour_spaces.h"
#include "render/sequence_render.h"
#include "render/still_render.h"
#include "render/thread_count.h"

namespace prismdrifter {

int RunRender(const RenderOptions& asked, const std::string& modulePath) {
  // The image library's debug lines ("OIIO DEBUG: ...") are not for our users.
  OIIO::attribute("debug", 0);
  RenderOptions options = asked;
  options.colour = CheckColourRequest(asked.colour);
  const ThreadChoice threads = ChooseThreads(asked.threads, host_runtime::CoresAvailable());
  // Without a note the thread count stays as asked; with one the chosen count replaces it, and
  // quiet drops only the message.
  if (!threads.note.empty()) {
    options.threads = threads.threads;
    if (!options.quiet) std::cerr << "prismdrifter: note: " << threads.note << "\n";
  }
  if (UsesSequence(options)) return RunSequence(options, modulePath);
  return RunStill(options, modulePath);
}

}  // namespace prismdrifter
