/*
 * Keeps one status line on stderr up to date from a background thread that is started only when
 * the display is enabled. Callers store the phase and fraction under the mutex; the thread wakes
 * about every 100 ms, builds the text from them and draws it when it differs from what is shown.
 * Nothing is drawn in the first second after construction. Finish stops and joins the thread
 * before it clears the line.
 */
#include "progress/progress_display.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace prismdrifter {
namespace {
constexpr std::chrono::milliseconds kQuietTime{1000};
constexpr std::chrono::milliseconds kRedrawEvery{100};
}  // namespace

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string ProgressText(const std::string& phase, std::optional<double> fraction) {
  // Written as a negated >= so that NaN, like a negative fraction, gives the bare phase name.
  if (!fraction || !(*fraction >= 0)) return phase;
  const int percent = *fraction >= 1 ? 100 : static_cast<int>(std::floor(*fraction * 100));
  char text[8];
  std::snprintf(text, sizeof text, "%4d%%", percent);
  return phase + " " + text;
}

ProgressDisplay::ProgressDisplay(bool enabled)
    : enabled_(enabled), start_(std::chrono::steady_clock::now()) {
  if (enabled_) redrawer_ = std::thread([this] { Redraw(); });
}

ProgressDisplay::~ProgressDisplay() { Finish(); }

void ProgressDisplay::Finish() {
  // The finished_ check lets the destructor follow an explicit Finish: joining the thread twice
  // would throw.
  if (!enabled_ || finished_) return;
  finished_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  redrawer_.join();
  if (!shown_.empty()) std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown_.size()), "");
  std::fflush(stderr);
  shown_.clear();
}

void ProgressDisplay::Phase(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  phase_ = name;
  fraction_.reset();
}

void ProgressDisplay::Fraction(double done) {
  std::lock_guard<std::mutex> lock(mutex_);
  fraction_ = done;
}

std::function<void(A_long, A_long)> ProgressDisplay::Reporter() {
  return [this](A_long current, A_long total) {
    if (total <= 0) return;
    const double clamped = current < 0 ? 0.0 : current > total ? 1.0 : double(current) / total;
    Fraction(clamped);
  };
}

void ProgressDisplay::Redraw() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // Waiting releases the mutex, so Phase and Fraction can get in between redraws; an early
    // wake-up merely rechecks everything.
    wake_.wait_for(lock, kRedrawEvery);
    if (stopping_ || phase_.empty()) continue;
    if (std::chrono::steady_clock::now() - start_ < kQuietTime) continue;
    const std::string text = ProgressText(phase_, fraction_);
    if (text == shown_) continue;
    // Padded over the remains of a longer line.
    const int pad = shown_.size() > text.size() ? static_cast<int>(shown_.size() - text.size()) : 0;
    std::fprintf(stderr, "\r%s%*s", text.c_str(), pad, "");
    std::fflush(stderr);
    shown_ = text;
  }
}

}  // namespace prismdrifter
