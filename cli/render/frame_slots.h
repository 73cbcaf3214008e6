// How many frames of a sequence may be in memory at once, from reading to
// written: as many as half the memory available holds, found once the first
// frame's size is known. A frame takes its slot before it takes its place in
// the plan, so the slots are always held by the earliest frames and the
// render, which takes frames in order, never waits for one without a slot.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace prismdrifter {

class FrameSlots {
 public:
  // One slot until SetFrameBytes: the first frame is read alone.
  FrameSlots() = default;

  // Waits for a free slot; false once stopped.
  bool Acquire();
  void Release();

  // Sets the slots from one frame's bytes in memory (its layer, output and
  // what writing it takes) and the memory available now; at least one.
  void SetFrameBytes(uint64_t bytes);

  // Wakes every waiter for good: the sequence ends.
  void Stop();

  size_t limit() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  size_t limit_ = 1;
  size_t used_ = 0;
  bool sized_ = false;
  bool stopped_ = false;
};

}  // namespace prismdrifter
