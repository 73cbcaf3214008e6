/*
 * Draws a render's percentage straight from the thread that calls the reporter, holding the mutex
 * so that concurrent calls take turns. Reports in the first second are dropped, as are those that
 * leave the whole percent unchanged. The reporter keeps a pointer to this object, so it must not
 * be called once the display is gone.
 */
#include "progress_display.h"

#include <unistd.h>

#include <cstdio>

namespace prismdrifter {
namespace {
constexpr std::chrono::milliseconds kQuietTime{1000};
}  // namespace

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

ProgressDisplay::ProgressDisplay(bool enabled)
    : enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

ProgressDisplay::~ProgressDisplay() {
  if (shownPercent_ >= 0) std::fprintf(stderr, "\rrendering: done \n");
}

std::function<void(A_long, A_long)> ProgressDisplay::Reporter() {
  return [this](A_long current, A_long total) { Report(current, total); };
}

void ProgressDisplay::Report(A_long current, A_long total) {
  if (!enabled_ || total <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::chrono::steady_clock::now() - start_ < kQuietTime) return;
  long long clamped = current < 0 ? 0 : (current > total ? total : current);
  // Multiplying as long long keeps a large count from overflowing; 1 of 3 gives 33.
  int percent = static_cast<int>(clamped * 100 / total);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  std::fprintf(stderr, "\rrendering: %3d%%", percent);
  std::fflush(stderr);
}

}  // namespace prismdrifter
