/*
 * Counts the frames held in memory against a limit that starts at one. Acquire blocks while the
 * count is at the limit, Release lowers it, and SetFrameBytes replaces the limit once; each change
 * wakes the waiters to test again.
 */
#include "render/frame_slots.h"

#include <algorithm>

#include "render/available_memory.h"

namespace prismdrifter {

bool FrameSlots::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return stopped_ || used_ < limit_; });
  if (stopped_) return false;
  ++used_;
  return true;
}

void FrameSlots::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (used_ > 0) --used_;
  changed_.notify_all();
}

void FrameSlots::SetFrameBytes(uint64_t bytes) {
  // Without /proc/meminfo the stages' own bounds (frames per core) hold alone.
  constexpr size_t kUnbounded = size_t{1} << 20;
  const uint64_t budget = AvailableMemoryBytes() / 2;
  // With 8 GiB available and 100 MiB a frame, 4096 / 100 gives 40 slots; a 5 GiB frame would give
  // 0 and is raised to 1.
  const size_t slots = budget == 0 ? kUnbounded
                                   : static_cast<size_t>(std::clamp<uint64_t>(
                                         budget / std::max<uint64_t>(bytes, 1), 1, kUnbounded));
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the first call sets the limit; later sizes are ignored.
  if (sized_) return;
  sized_ = true;
  limit_ = slots;
  changed_.notify_all();
}

void FrameSlots::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

size_t FrameSlots::limit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return limit_;
}

}  // namespace prismdrifter
