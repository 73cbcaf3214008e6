// Progress of a render on stderr: shown only on a terminal, and only once the
// render has taken about a second, so quick renders and pipes stay quiet.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

#include "host/effect_api.h"

namespace prismdrifter {

class ProgressDisplay {
 public:
  // Shows nothing unless `enabled` (stderr is a terminal).
  explicit ProgressDisplay(bool enabled);
  ~ProgressDisplay();  // ends the progress line if one was shown
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // For the host's progress reports: `current` of `total`.
  std::function<void(A_long, A_long)> Reporter();

 private:
  void Report(A_long current, A_long total);

  const bool enabled_;
  const std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  int shownPercent_ = -1;
};

// Whether stderr is a terminal.
bool StderrIsTerminal();

}  // namespace prismdrifter
