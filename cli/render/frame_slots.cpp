#include "render/frame_slots.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <string>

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
  const size_t slots = budget == 0 ? kUnbounded
                                   : static_cast<size_t>(std::clamp<uint64_t>(
                                         budget / std::max<uint64_t>(bytes, 1), 1, kUnbounded));
  std::lock_guard<std::mutex> lock(mutex_);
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

namespace {

// The first number in `path` ("max" or no file: none).
uint64_t NumberInFile(const char* path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text)) return 0;
  try {
    return std::stoull(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

uint64_t AvailableMemoryBytes() {
  uint64_t available = 0;
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) == 0) {
      try {
        available = std::stoull(line.substr(13)) * 1024;  // "MemAvailable:   123456 kB"
      } catch (const std::exception&) {
        available = 0;
      }
      break;
    }
  }
  // In a container the cgroup's limit may be the nearer bound.
  const uint64_t limit = NumberInFile("/sys/fs/cgroup/memory.max");
  const uint64_t used = NumberInFile("/sys/fs/cgroup/memory.current");
  if (limit > 0) {
    const uint64_t left = limit > used ? limit - used : 1;
    available = available == 0 ? left : std::min(available, left);
  }
  return available;
}

}  // namespace prismdrifter
