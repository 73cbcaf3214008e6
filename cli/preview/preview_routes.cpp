#include "preview/preview_routes.h"

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "common/errors.h"
#include "preview/page_asset.h"
#include "preview/preview_render.h"
#include "preview/request_settings.h"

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

}  // namespace

void AddRoutes(PreviewState& state, httplib::Server& server) {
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


}  // namespace prismdrifter
