// What the preview's requests share: the module's host, the input and the
// token, made once at start, and the counts that keep renders in order.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "command_line/command_line.h"
#include "module/module_setup.h"
#include "preview/access_token.h"
#include "preview/preview_source.h"

namespace prismdrifter {

using SourceKey = std::tuple<A_long, int, A_u_long>;  // frame shown, depth (0: own), den

// The input's bytes last sent, while some client still takes them.
struct SourceShown {
  SourceKey key{-1, 0, 0};
  std::weak_ptr<const std::string> bytes;
};

struct PreviewState {
  PreviewState(const PreviewOptions& options, const std::string& modulePath)
      : options(options),
        setup(SetUpModule(modulePath)),
        source(options),
        token(MakeAccessToken()) {}
  PreviewOptions options;
  ModuleSetup setup;
  PreviewSource source;
  std::string token;
  std::string facts;                 // what the page is built from, made once
  int port = 0;                      // the one listened on, which requests must name
  std::mutex renderMutex;            // one render at a time on the host and source
  SourceShown sourceShown;           // under renderMutex
  std::atomic<long long> newest{0};  // the newest sequence number a page sent
  std::atomic<int> picturesOnTheirWay{0};
};

}  // namespace prismdrifter
