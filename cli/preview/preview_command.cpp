#include "preview/preview_command.h"

#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "common/errors.h"
#include "controls.h"  // the frei0r filter's controls (no frei0r header), for the filter strings
#include "module/describe_output.h"
#include "preview/listening_socket.h"
#include "preview/preview_routes.h"
#include "preview/preview_server.h"
#include "preview/preview_state.h"

extern char** environ;

namespace prismdrifter {
namespace {

// The input as the shown command line names it, from any folder: its folder
// made absolute (a %04d name is no file of its own).
std::string AbsolutePath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char resolved[PATH_MAX];
  if (!realpath(folder.c_str(), resolved)) return path;
  const std::string absolute = resolved;
  return absolute == "/" ? absolute + name : absolute + "/" + name;
}

nlohmann::json Frei0rControls() {
  using prismdrifter_frei0r::ControlKind;
  nlohmann::json controls = nlohmann::json::array();
  for (const prismdrifter_frei0r::Control& control : prismdrifter_frei0r::Controls()) {
    // The controls that tell the filter about its host come last and set no
    // effect parameter: the strings leave them at their defaults.
    if (control.kind == ControlKind::kHost) continue;
    const char* kind = control.kind == ControlKind::kSlider    ? "slider"
                       : control.kind == ControlKind::kAngle   ? "angle"
                       : control.kind == ControlKind::kAnchorX ? "anchor_x"
                       : control.kind == ControlKind::kAnchorY ? "anchor_y"
                                                               : "popup";
    controls.push_back({{"name", control.name},
                        {"param", control.effectParam},
                        {"kind", kind},
                        {"offset", control.offset},
                        {"span", control.span}});
  }
  return controls;
}

// What the page is built from: the module as `describe --json` prints it, the
// input and the frei0r filter's controls for the filter strings.
std::string PageFacts(const PreviewOptions& options, const ModuleSetup& setup,
                      const PreviewSource& source) {
  nlohmann::json facts;
  facts["module"] = nlohmann::json::parse(DescribeJson(setup));
  facts["input"] = {{"path", options.input ? AbsolutePath(*options.input) : ""},
                    {"width", source.width()},
                    {"height", source.height()},
                    {"depth", source.ownDepth()}};
  if (options.frames) {
    facts["frames"] = {{"first", options.frames->first},
                       {"last", options.frames->last},
                       {"fps", std::to_string(options.rate.timeScale) + "/" +
                                   std::to_string(options.rate.timeStep)}};
  }
  facts["frei0r"] = Frei0rControls();
  try {
    return facts.dump();
  } catch (const nlohmann::json::type_error&) {
    // The page shows the path in the command line to take away; a path
    // with its bytes replaced would name another file.
    throw UsageError(
        "the preview shows its input's path on the page, which takes UTF-8 text only; " +
        (options.input ? "'" + *options.input + "'" : std::string("the input")) +
        " is not (link it under a UTF-8 name)");
  }
}

void OpenInBrowser(const std::string& address) {
  pid_t child = 0;
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::cerr << "prismdrifter: cannot start xdg-open; open the address by hand\n";
    return;
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int RunPreview(const PreviewOptions& options, const std::string& modulePath) {
  PreviewState state(options, modulePath);
  state.facts = PageFacts(options, state.setup, state.source);
  // The preview renders for as long as it runs: the host keeps no call log.
  state.setup.host->settings.keepCallLog = false;
  // The loopback address only: nobody else on the network reaches the page.
  const ListeningSocket listener = ListenOnLoopback(options.port);
  state.port = listener.port;
  const std::string address =
      "http://127.0.0.1:" + std::to_string(state.port) + "/?token=" + state.token;
  std::cout << address << std::endl;
  if (options.rateNote) std::cerr << "prismdrifter: note: " << *options.rateNote << "\n";
  std::cerr << "prismdrifter: preview running; Ctrl-C ends it\n";
  if (options.open) OpenInBrowser(address);
  ServeConnections(listener, ServerLimits{},
                   [&state](const RequestHead& head) { return Respond(state, head); });
  close(listener.fd);
  throw UsageError("the preview server stopped: it cannot accept connections");
}

}  // namespace prismdrifter
