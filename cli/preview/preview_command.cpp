#include "preview/preview_command.h"

#include <httplib.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "common/errors.h"
#include "controls.h"  // the frei0r filter's parameters, for the filter strings
#include "module/describe_output.h"
#include "module/module_setup.h"
#include "preview/access_token.h"
#include "preview/page_asset.h"
#include "preview/preview_render.h"
#include "preview/request_settings.h"

extern char** environ;

namespace prismdrifter {
namespace {

// Renders run one at a time on the module's host; a few more may wait. A
// page sends a newer request for every move, so anything beyond that is a
// runaway client, answered 503 instead of queued.
constexpr int kRendersWaiting = 4;
constexpr size_t kLargestRequest = 16 * 1024;

std::vector<QueryValue> QueryOf(const httplib::Request& request) {
  std::vector<QueryValue> query;
  for (const auto& [name, value] : request.params) query.push_back(QueryValue{name, value});
  return query;
}

void SendError(httplib::Response& response, int status, const std::string& message,
               const std::string& param = "") {
  nlohmann::json body{{"error", "prismdrifter: " + message}, {"param", param}};
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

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
  return facts.dump();
}

struct PreviewState {
  PreviewState(const PreviewOptions& options, const std::string& modulePath)
      : options(options),
        setup(SetUpModule(modulePath)),
        source(options),
        token(MakeAccessToken()),
        facts(PageFacts(options, setup, source)) {}
  PreviewOptions options;
  ModuleSetup setup;
  PreviewSource source;
  std::string token;
  std::string facts;                 // what the page is built from, made once
  std::mutex renderMutex;            // one render at a time on the host
  std::atomic<long long> newest{0};  // the newest sequence number a page sent
  std::atomic<int> waiting{0};
};

// Renders what the request asks for, or answers its error. Proxies that a
// newer request overtook while they waited are not rendered at all.
std::optional<PreviewImage> RenderRequest(PreviewState& state, const httplib::Request& request,
                                          httplib::Response& response, bool mayBeSkipped) {
  PreviewSettings settings;
  try {
    settings = ReadRequestSettings(QueryOf(request));
  } catch (const UsageError& e) {
    SendError(response, 400, e.what());
    return std::nullopt;
  }
  // Only numbered requests can be overtaken; a page numbers its own from the
  // time it was opened, so a reloaded page is never behind the one before.
  const bool numbered = request.has_param("seq");
  const long long sequence = numbered ? std::atoll(request.get_param_value("seq").c_str()) : 0;
  long long seen = state.newest.load();
  while (sequence > seen && !state.newest.compare_exchange_weak(seen, sequence)) {
  }
  if (state.waiting.fetch_add(1) >= kRendersWaiting) {
    state.waiting.fetch_sub(1);
    SendError(response, 503, "busy: too many renders waiting");
    return std::nullopt;
  }
  std::unique_lock<std::mutex> lock(state.renderMutex);
  state.waiting.fetch_sub(1);
  if (mayBeSkipped && numbered && sequence < state.newest.load()) {
    SendError(response, 409, "overtaken by a newer request");
    return std::nullopt;
  }
  try {
    return RenderPreview(*state.setup.host, state.source, settings);
  } catch (const BadSetting& e) {
    SendError(response, 400, e.what(), e.param);
  } catch (const UsageError& e) {
    SendError(response, 400, e.what());
  } catch (const std::bad_alloc&) {
    SendError(response, 500, "not enough memory for this image");
  } catch (const std::exception& e) {
    SendError(response, 500, e.what());
  }
  return std::nullopt;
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

void Serve(PreviewState& state, httplib::Server& server) {
  server.set_payload_max_length(kLargestRequest);
  // Headers and body go out in separate writes; without this, Nagle's algorithm
  // and the peer's delayed acknowledgement hold every answer back ~40 ms.
  server.set_tcp_nodelay(true);
  server.set_read_timeout(10, 0);
  server.set_write_timeout(30, 0);
  // Every request carries the token; nothing else is served without it.
  server.set_pre_routing_handler([&state](const httplib::Request& request,
                                          httplib::Response& response) {
    const std::string given = request.has_param("token") ? request.get_param_value("token")
                                                         : request.get_header_value("X-Token");
    if (!SameToken(state.token, given)) {
      SendError(response, 403, "this preview needs the token of the address it printed at start");
      return httplib::Server::HandlerResponse::Handled;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Content-Type-Options", "nosniff");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Security-Policy",
                        "default-src 'self'; script-src 'unsafe-inline'; style-src "
                        "'unsafe-inline'; img-src 'self' blob: data:; frame-ancestors 'none'");
    const std::string_view page = PreviewPage();
    response.set_content(page.data(), page.size(), "text/html; charset=utf-8");
  });
  server.Get("/describe", [&state](const httplib::Request&, httplib::Response& response) {
    response.set_content(state.facts, "application/json");
  });
  server.Get("/render", [&state](const httplib::Request& request, httplib::Response& response) {
    std::optional<PreviewImage> rendered = RenderRequest(state, request, response, true);
    if (!rendered) return;
    const host_runtime::World& image = *rendered->image;
    response.set_header("X-Width", std::to_string(image.width()));
    response.set_header("X-Height", std::to_string(image.height()));
    response.set_header("X-Render-Ms", std::to_string(rendered->renderMilliseconds));
    response.set_content(DisplayBytes(image), "application/octet-stream");
  });
  // The input at the page's depth and frame, for before/after.
  server.Get("/source", [&state](const httplib::Request& request, httplib::Response& response) {
    try {
      const PreviewSettings settings = ReadRequestSettings(QueryOf(request));
      std::lock_guard<std::mutex> lock(state.renderMutex);
      const host_runtime::World& input =
          *state.source.Layer(settings.frame, settings.depth, settings.proxyDen).layer;
      response.set_header("X-Width", std::to_string(input.width()));
      response.set_header("X-Height", std::to_string(input.height()));
      response.set_content(DisplayBytes(input), "application/octet-stream");
    } catch (const std::exception& e) {
      SendError(response, 400, e.what());
    }
  });
  server.Get("/download", [&state](const httplib::Request& request, httplib::Response& response) {
    std::optional<PreviewImage> rendered = RenderRequest(state, request, response, false);
    if (!rendered) return;
    try {
      response.set_header("Content-Disposition",
                          "attachment; filename=\"prismdrifter-preview.png\"");
      response.set_content(PngBytes(*rendered), "image/png");
    } catch (const std::exception& e) {
      SendError(response, 500, e.what());
    }
  });
}

}  // namespace

int RunPreview(const PreviewOptions& options, const std::string& modulePath) {
  PreviewState state(options, modulePath);
  // The preview renders for as long as it runs: the host keeps no call log.
  state.setup.host->settings.keepCallLog = false;
  httplib::Server server;
  Serve(state, server);
  // The loopback address only: nobody else on the network reaches the page.
  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
    if (port < 0) throw UsageError("cannot listen on 127.0.0.1: no free port");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    throw UsageError("cannot listen on 127.0.0.1:" + std::to_string(port) +
                     " (in use? choose another with --port, or 0 for any free one)");
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + state.token;
  std::cout << address << std::endl;
  std::cerr << "prismdrifter: preview running; Ctrl-C ends it\n";
  if (options.open) OpenInBrowser(address);
  if (!server.listen_after_bind()) throw UsageError("the preview server stopped");
  return kExitSuccess;
}

}  // namespace prismdrifter
