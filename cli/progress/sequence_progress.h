// Progress of a frame range on stderr, on a terminal only: frames done,
// frames per second and the time left, updated as each frame is written.
#pragma once

#include <chrono>
#include <string>

namespace prismdrifter {

// "12/48 frames, 3.4 frames/s, 0:11 left": done of total, measured since the
// start over `seconds`; no rate or time left before the first frame.
std::string SequenceProgressText(long done, long total, double seconds);

class SequenceProgress {
 public:
  SequenceProgress(bool enabled, long total);
  ~SequenceProgress();  // ends the line
  SequenceProgress(const SequenceProgress&) = delete;
  SequenceProgress& operator=(const SequenceProgress&) = delete;

  void FrameDone();  // from one thread at a time

 private:
  const bool enabled_;
  const long total_;
  long done_ = 0;
  const std::chrono::steady_clock::time_point start_;
};

}  // namespace prismdrifter
