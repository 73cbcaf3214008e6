#include "preview/preview_routes.h"

#include <chrono>

#include "common/errors.h"
#include "preview/loopback_host.h"
#include "preview/page_asset.h"
#include "preview/preview_render.h"
#include "preview/query_text.h"
#include "preview/request_number.h"
#include "preview/request_settings.h"

namespace prismdrifter {
namespace {

// Renders run one at a time on the module's host. A page has at most a
// proxy, a full render, the input and a download on their way; anything
// beyond a few more is a runaway client, answered 503 instead of queued.
// A picture keeps its place until the client has taken all of it, so
// clients that stop reading cannot pile pictures up in memory.
constexpr int kPicturesOnTheirWay = 6;

// A place among the pictures on their way, or none when all are taken.
std::shared_ptr<void> TakePicturePlace(PreviewState& state) {
  if (state.picturesOnTheirWay.fetch_add(1) >= kPicturesOnTheirWay) {
    state.picturesOnTheirWay.fetch_sub(1);
    return nullptr;
  }
  std::atomic<int>* count = &state.picturesOnTheirWay;
  return std::shared_ptr<void>(count, [count](void*) { count->fetch_sub(1); });
}

Answer BusyAnswer() { return ErrorAnswer(503, "busy: too many pictures on their way"); }

Answer PictureAnswer(std::string contentType, std::shared_ptr<const std::string> bytes,
                     std::shared_ptr<void> place) {
  Answer answer;
  answer.contentType = std::move(contentType);
  answer.body = std::move(bytes);
  answer.hold = std::move(place);
  return answer;
}

void AddSize(Answer& answer, const host_runtime::World& image) {
  answer.fields.emplace_back("X-Width", std::to_string(image.width()));
  answer.fields.emplace_back("X-Height", std::to_string(image.height()));
}

// Renders what the request asks for, or sets `error` to its answer. Proxies
// that a newer request overtook while they waited are not rendered at all.
std::optional<PreviewImage> RenderRequest(PreviewState& state, const std::vector<QueryValue>& query,
                                          bool mayBeSkipped, Answer& error) {
  PreviewSettings settings;
  std::optional<long long> sequence;
  try {
    settings = ReadRequestSettings(query);
    // Only numbered requests can be overtaken; a page numbers its own from
    // the time it was opened, so a reloaded page is never behind the one before.
    if (std::optional<std::string> seq = FirstValue(query, "seq")) {
      sequence = ReadRequestNumber(*seq, std::chrono::system_clock::now());
    }
  } catch (const UsageError& e) {
    error = ErrorAnswer(400, e.what());
    return std::nullopt;
  }
  if (sequence) {
    long long seen = state.newest.load();
    while (*sequence > seen && !state.newest.compare_exchange_weak(seen, *sequence)) {
    }
  }
  std::lock_guard<std::mutex> lock(state.renderMutex);
  if (mayBeSkipped && sequence && *sequence < state.newest.load()) {
    error = ErrorAnswer(409, "overtaken by a newer request");
    return std::nullopt;
  }
  try {
    return RenderPreview(*state.setup.host, state.source, settings);
  } catch (const BadSetting& e) {
    error = ErrorAnswer(400, e.what(), e.param);
  } catch (const UsageError& e) {
    error = ErrorAnswer(400, e.what());
  } catch (const std::bad_alloc&) {
    error = ErrorAnswer(500, "not enough memory for this image");
  } catch (const std::exception& e) {
    error = ErrorAnswer(500, e.what());
  }
  return std::nullopt;
}

Answer Render(PreviewState& state, const std::vector<QueryValue>& query) {
  std::shared_ptr<void> place = TakePicturePlace(state);
  if (!place) return BusyAnswer();
  Answer error;
  std::optional<PreviewImage> rendered = RenderRequest(state, query, true, error);
  if (!rendered) return error;
  const host_runtime::World& image = *rendered->image;
  Answer answer = PictureAnswer("application/octet-stream",
                                std::make_shared<const std::string>(DisplayBytes(image)), place);
  AddSize(answer, image);
  answer.fields.emplace_back("X-Render-Ms", std::to_string(rendered->renderMilliseconds));
  return answer;
}

// The input at the page's depth and frame, for before/after. Clients asking
// for the same picture at once share one copy of its bytes.
Answer Source(PreviewState& state, const std::vector<QueryValue>& query) {
  std::shared_ptr<void> place = TakePicturePlace(state);
  if (!place) return BusyAnswer();
  try {
    const PreviewSettings settings = ReadRequestSettings(query);
    std::lock_guard<std::mutex> lock(state.renderMutex);
    const SourceKey key{state.source.ShownFrame(settings.frame), settings.depth.value_or(0),
                        settings.proxyDen};
    const host_runtime::World& input =
        *state.source.Layer(settings.frame, settings.depth, settings.proxyDen).layer;
    std::shared_ptr<const std::string> bytes =
        key == state.sourceShown.key ? state.sourceShown.bytes.lock() : nullptr;
    if (!bytes) {
      bytes = std::make_shared<const std::string>(DisplayBytes(input));
      state.sourceShown = SourceShown{key, bytes};
    }
    Answer answer = PictureAnswer("application/octet-stream", std::move(bytes), place);
    AddSize(answer, input);
    return answer;
  } catch (const std::bad_alloc&) {
    return ErrorAnswer(500, "not enough memory for this image");
  } catch (const std::exception& e) {
    return ErrorAnswer(400, e.what());
  }
}

Answer Download(PreviewState& state, const std::vector<QueryValue>& query) {
  std::shared_ptr<void> place = TakePicturePlace(state);
  if (!place) return BusyAnswer();
  Answer error;
  std::optional<PreviewImage> rendered = RenderRequest(state, query, false, error);
  if (!rendered) return error;
  try {
    Answer answer =
        PictureAnswer("image/png", std::make_shared<const std::string>(PngBytes(*rendered)), place);
    answer.fields.emplace_back("Content-Disposition",
                               "attachment; filename=\"prismdrifter-preview.png\"");
    return answer;
  } catch (const std::exception& e) {
    return ErrorAnswer(500, e.what());
  }
}

Answer Route(PreviewState& state, std::string_view path, const std::vector<QueryValue>& query) {
  if (path == "/") {
    const std::string_view page = PreviewPage();
    Answer answer = TextAnswer(200, "text/html; charset=utf-8", std::string(page));
    answer.fields.emplace_back(
        "Content-Security-Policy",
        "default-src 'self'; script-src 'unsafe-inline'; style-src "
        "'unsafe-inline'; img-src 'self' blob: data:; frame-ancestors 'none'");
    return answer;
  }
  if (path == "/describe") return TextAnswer(200, "application/json", state.facts);
  if (path == "/render") return Render(state, query);
  if (path == "/source") return Source(state, query);
  if (path == "/download") return Download(state, query);
  return ErrorAnswer(404, "no such page; the preview serves only the address it printed");
}

Answer Checked(PreviewState& state, const RequestHead& head) {
  if (!NamesThisServer(head.Field("host"), state.port)) {
    return ErrorAnswer(403,
                       "this preview answers only at the address it printed, http://127.0.0.1:" +
                           std::to_string(state.port) + "/");
  }
  const SplitTarget target = SplitRequestTarget(head.target);
  const std::optional<std::vector<QueryValue>> query = ReadQuery(target.query);
  std::optional<std::string> token;
  if (query) token = FirstValue(*query, "token");
  if (!token) token = head.Field("x-token");
  if (!token || !SameToken(state.token, *token)) {
    return ErrorAnswer(403, "this preview needs the token of the address it printed at start");
  }
  if (!query)
    return ErrorAnswer(400,
                       "the request's query has a '%' without two hexadecimal digits after it");
  if (head.method != "GET") {
    Answer answer = ErrorAnswer(405, "the preview answers GET requests only");
    answer.fields.emplace_back("Allow", "GET");
    return answer;
  }
  return Route(state, target.path, *query);
}

}  // namespace

Answer Respond(PreviewState& state, const RequestHead& head) {
  Answer answer = Checked(state, head);
  answer.fields.emplace_back("Cache-Control", "no-store");
  answer.fields.emplace_back("Referrer-Policy", "no-referrer");
  answer.fields.emplace_back("X-Content-Type-Options", "nosniff");
  return answer;
}

}  // namespace prismdrifter
