/*
 * Rewrites one stderr line per finished frame, with the average rate since construction and an
 * estimate of the time left based on it. The constructor draws the 0 count without a rate,
 * FrameDone overdraws it, and the destructor ends the line.
 */
#include "progress/sequence_progress.h"

#include <cmath>
#include <cstdio>

namespace prismdrifter {

std::string SequenceProgressText(long done, long total, double seconds) {
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " frames";
  if (done <= 0 || seconds <= 0) return text;
  const double rate = done / seconds;
  // 12 of 48 done at 3.4 frames/s: 36 / 3.4 = 10.6, rounded to 11 and printed as 0:11.
  const long left = std::lround((total - done) / rate);
  char tail[64];
  std::snprintf(tail, sizeof tail, ", %.1f frames/s, %ld:%02ld left", rate, left / 60, left % 60);
  return text + tail;
}

SequenceProgress::SequenceProgress(bool enabled, long total)
    : enabled_(enabled), total_(total), start_(std::chrono::steady_clock::now()) {
  if (enabled_) std::fprintf(stderr, "%s", SequenceProgressText(0, total_, 0).c_str());
}

SequenceProgress::~SequenceProgress() {
  if (enabled_) std::fprintf(stderr, "\n");
}

void SequenceProgress::FrameDone() {
  ++done_;
  if (!enabled_) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  // Pad over the remains of a longer line.
  std::fprintf(stderr, "\r%s   ", SequenceProgressText(done_, total_, elapsed.count()).c_str());
  std::fflush(stderr);
}

}  // namespace prismdrifter
