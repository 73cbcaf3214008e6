// What the preview's requests share: the module's host, the input and the
// token, made once at start, and the counts that keep renders in order.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "command_line/command_line.h"
#include "module/module_setup.h"
#include "preview/access_token.h"
#include "preview/preview_source.h"

namespace prismdrifter {

struct PreviewState {
  PreviewState(const PreviewOptions& options, const std::string& modulePath)
      : options(options), setup(SetUpModule(modulePath)), source(options), token(MakeAccessToken()) {}
  PreviewOptions options;
  ModuleSetup setup;
  PreviewSource source;
  std::string token;
  std::string facts;                 // what the page is built from, made once
  std::mutex renderMutex;            // one render at a time on the host
  std::atomic<long long> newest{0};  // the newest sequence number a page sent
  std::atomic<int> waiting{0};
};

}  // namespace prismdrifter
