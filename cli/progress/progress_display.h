// Progress of a still on stderr: the phase (reading, rendering, writing) and,
// where the phase reports it, how far it is. Shown only on a terminal and only
// once the command has run for about a second, so quick runs and pipes stay
// quiet. A thread of its own redraws the line, so a long phase that reports
// nothing still shows what the command is doing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/effect_api.h"

namespace prismdrifter {

// "reading", "rendering  42%": the phase and the fraction done, if known,
// in whole percent rounded down (so 100% only when done).
std::string ProgressText(const std::string& phase, std::optional<double> fraction);

class ProgressDisplay {
 public:
  // Shows nothing unless `enabled` (stderr is a terminal and not --quiet).
  explicit ProgressDisplay(bool enabled);
  ~ProgressDisplay();  // Finish()
  // Stops showing progress and clears the line, so what follows (a note, a
  // message, the shell's prompt) starts on a clean line.
  void Finish();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // Starts a phase; its fraction is unknown until Fraction is called.
  void Phase(const std::string& name);
  // How much of the current phase is done, 0 to 1. From any thread.
  void Fraction(double done);
  // For the host's progress reports: `current` of `total`.
  std::function<void(A_long, A_long)> Reporter();

 private:
  void Redraw();

  const bool enabled_;
  const std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool finished_ = false;
  std::string phase_;
  std::optional<double> fraction_;
  std::string shown_;  // the text on the line now; empty: nothing shown
  std::thread redrawer_;
};

// Whether stderr is a terminal.
bool StderrIsTerminal();

}  // namespace prismdrifter
