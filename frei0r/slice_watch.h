// Tells when a host hands one instance horizontal slices of a frame instead
// of whole frames. MLT does so when its frei0r filter's `threads` property is
// set: it constructs the instance at the height of one slice and calls update
// once per slice, on several threads at once, with each slice's rows right
// after the previous one's. This effect moves pixels across the whole frame,
// so a slice rendered as if it were the frame is wrong; once slicing is seen
// the instance refuses to render for the rest of its life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace prismdrifter_frei0r {

struct SliceWatch {
  std::mutex mutex;
  int running = 0;      // updates inside the instance now
  bool sliced = false;  // sticky
  bool seenFrame = false;
  double lastTime = 0;
  std::uintptr_t lastInput = 0;
};

// Called as an update enters. Slicing is two updates at once on one instance
// (which the frei0r API forbids), or an update at the same time as the last
// one whose input starts exactly where the last one's ended or ends exactly
// where it started. Returns whether the update may render.
bool EnterUpdate(SliceWatch& watch, double time, const void* input, std::size_t frameBytes);
void LeaveUpdate(SliceWatch& watch);
// Whether no slicing has been seen yet: an update that rendered checks again
// before it writes, so a slice that began first is not left drawn alone.
bool StillWhole(SliceWatch& watch);

}  // namespace prismdrifter_frei0r
