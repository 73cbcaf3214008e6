/*
 * Counts running updates and remembers the last input under one mutex; each EnterUpdate, even one
 * that returns false, needs its LeaveUpdate, or the next update counts as slicing.
 */
#include "slice_watch.h"

namespace prismdrifter_frei0r {

bool EnterUpdate(SliceWatch& watch, double time, const void* input, std::size_t frameBytes) {
  const auto address = reinterpret_cast<std::uintptr_t>(input);
  std::lock_guard<std::mutex> lock(watch.mutex);
  if (watch.running > 0) watch.sliced = true;
  // seenFrame keeps the initial zeros from matching a first update at time 0.
  if (watch.seenFrame && time == watch.lastTime &&
      (address == watch.lastInput + frameBytes || address + frameBytes == watch.lastInput)) {
    watch.sliced = true;
  }
  watch.seenFrame = true;
  watch.lastTime = time;
  watch.lastInput = address;
  ++watch.running;
  return !watch.sliced;
}

void LeaveUpdate(SliceWatch& watch) {
  std::lock_guard<std::mutex> lock(watch.mutex);
  --watch.running;
}

bool StillWhole(SliceWatch& watch) {
  std::lock_guard<std::mutex> lock(watch.mutex);
  return !watch.sliced;
}

}  // namespace prismdrifter_frei0r
