// `render -v`: how long each phase of the command took, on stderr.
#pragma once

#include <chrono>
#include <string>

namespace prismdrifter {

using Clock = std::chrono::steady_clock;

struct PhaseTimes {
  Clock::duration load{};    // loading and setting up the module
  Clock::duration read{};    // reading the input (or making the test pattern)
  Clock::duration render{};  // the module's render
  Clock::duration write{};   // writing the output and putting it in place
  long frames = 1;           // above 1: each phase summed over the frames
};

// "prismdrifter: times: load 0.012 s, read 0.101 s, render 1.234 s, write
// 5.602 s" (", summed over 48 frames" for a range).
std::string PhaseTimesText(const PhaseTimes& times);

// Adds the time since construction to a duration when it ends.
class PhaseTimer {
 public:
  explicit PhaseTimer(Clock::duration& total) : total_(total), start_(Clock::now()) {}
  ~PhaseTimer() { total_ += Clock::now() - start_; }
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  Clock::duration& total_;
  const Clock::time_point start_;
};

}  // namespace prismdrifter
